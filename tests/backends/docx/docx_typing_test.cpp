// Typing and insertion in the embedded engine where Word's documents hold more than text:
// tracked changes, content controls, fields, comments and properties of other namespaces.
// Each case reads the structure that the engine wrote.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <pugixml.hpp>
#include <set>

#include "tests/support/docx_fixture.h"
#include "tests/support/docx_opened.h"

namespace {

using testing_support::BookmarkEnd;
using testing_support::BookmarkStart;
using testing_support::OpenedDocx;
using testing_support::Paragraph;
using testing_support::TextRun;
using Lines = std::vector<std::string>;
using testing_support::Requests;

pugi::xml_document Parse(const std::string& xml) {
  pugi::xml_document dom;
  if (!dom.load_string(xml.c_str(), pugi::parse_default | pugi::parse_ws_pcdata_single)) {
    throw std::runtime_error("the engine wrote malformed XML");
  }
  return dom;
}

// A paragraph's content as tokens: text as it stands, ~deleted text~, {begin} {sep} {end} for
// field characters and {code} for field code, (N and N) for a comment's range, (ref N) for its
// reference, (perm N and perm N) for an editing permission, [name> and <id] for bookmarks;
// containers as del{...}, ins{...}, moveTo{...}, sdt{...}.
std::string Skeleton(pugi::xml_node container) {
  std::string out;
  for (pugi::xml_node node : container.children()) {
    const std::string_view name = node.name();
    const std::string id = node.attribute("w:id").value();
    if (name == "w:r") {
      for (pugi::xml_node part : node.children()) {
        const std::string_view kind = part.name();
        if (kind == "w:t") out += part.child_value();
        if (kind == "w:delText") out.append("~").append(part.child_value()).append("~");
        if (kind == "w:instrText") out.append("{").append(part.child_value()).append("}");
        if (kind == "w:fldChar") {
          const std::string type = part.attribute("w:fldCharType").value();
          out += "{" + (type == "separate" ? std::string("sep") : type) + "}";
        }
        if (kind == "w:commentReference") {
          out += "(ref " + std::string(part.attribute("w:id").value()) + ")";
        }
      }
    } else if (name == "w:bookmarkStart") {
      out.append("[").append(node.attribute("w:name").value()).append(">");
    } else if (name == "w:bookmarkEnd") {
      out.append("<").append(id).append("]");
    } else if (name == "w:commentRangeStart") {
      out += "(" + id;
    } else if (name == "w:commentRangeEnd") {
      out += id + ")";
    } else if (name == "w:permStart" || name == "w:permEnd") {
      out += name == "w:permStart" ? "(perm " + id + " " : " perm " + id + ")";
    } else if (name == "w:del" || name == "w:ins" || name == "w:moveTo" || name == "w:hyperlink") {
      out += std::string(name.substr(2)) + "{" + Skeleton(node) + "}";
    } else if (name == "w:sdt") {
      out += "sdt{" + Skeleton(node.child("w:sdtContent")) + "}";
    }
  }
  return out;
}

// The body's paragraphs (those in table cells too) as skeletons, in document order.
Lines Paragraphs(const std::string& xml) {
  const pugi::xml_document dom = Parse(xml);
  Lines lines;
  for (pugi::xpath_node p : dom.select_nodes("//w:body//w:p")) lines.push_back(Skeleton(p.node()));
  return lines;
}

// Every id that must be unique, used twice: revisions, content controls, bookmarks, comments
// and paragraphs, as "kind id".
std::vector<std::string> RepeatedIds(const std::string& xml) {
  const pugi::xml_document dom = Parse(xml);
  const std::map<std::string, std::string> kinds = {
      {"w:ins", "revision"},           {"w:del", "revision"},
      {"w:moveFrom", "revision"},      {"w:moveTo", "revision"},
      {"w:bookmarkStart", "bookmark"}, {"w:commentRangeStart", "comment"}};
  std::set<std::string> seen;
  std::vector<std::string> repeated;
  const auto see = [&](const std::string& key) {
    if (!seen.insert(key).second) repeated.push_back(key);
  };
  for (pugi::xpath_node found : dom.select_nodes("//*")) {
    const pugi::xml_node node = found.node();
    auto kind = kinds.find(node.name());
    if (kind != kinds.end()) see(kind->second + " " + node.attribute("w:id").value());
    if (std::string_view(node.name()) == "w:sdtPr" && node.child("w:id")) {
      see(std::string("content control ") + node.child("w:id").attribute("w:val").value());
    }
    if (pugi::xml_attribute paraId = node.attribute("w14:paraId")) {
      see(std::string("paragraph ") + paraId.value());
    }
  }
  return repeated;
}

// The paragraphs, then a line for each id that repeats.
void Check(const std::vector<testing_support::RequestCase>& cases) {
  testing_support::CheckCases(cases, [](const std::string& xml) {
    Lines lines = Paragraphs(xml);
    for (const std::string& id : RepeatedIds(xml)) lines.push_back("repeated " + id);
    return lines;
  });
}

Requests InsertAfter(const char16_t* bookmark, const char16_t* text) {
  return [=](word::WordConnection& w) { w.BookmarkRangeInsertAfter(bookmark, text); };
}

Requests TypeOver(const char16_t* bookmark, const char16_t* text) {
  return [=](word::WordConnection& w) {
    w.BookmarkSelect(bookmark);
    w.SelectionTypeText(text);
  };
}

std::string DeletedRun(const std::string& text) {
  return "<w:r><w:delText xml:space=\"preserve\">" + text + "</w:delText></w:r>";
}

std::string Deletion(int id, const std::string& content) {
  return "<w:del w:id=\"" + std::to_string(id) + "\" w:author=\"A\">" + content + "</w:del>";
}

TEST(DocxTypingTrackedDeletion, NewTextStandsAfterTheDeletionAsOrdinaryText) {
  const std::string endInDeletion = Paragraph(
      TextRun("A") + BookmarkStart(1, "B") +
      Deletion(5, DeletedRun("old") + BookmarkEnd(1) + DeletedRun("more")) + TextRun("Z"));
  Check({
      {"inserted after a bookmark that ends inside the deletion",
       endInDeletion,
       InsertAfter(u"B", u"new"),
       {"A[B>del{~old~<1]~more~}newZ"}},
      {"typed over a bookmark whose only content is deleted text",
       endInDeletion,
       [](auto& w) {
         w.BookmarkSelect(u"B");
         w.SelectionTypeText(u"new");
         w.SelectionTypeText(u"er");
       },
       {"A[B>del{~old~<1]~more~}newerZ"}},
      {"typed over a bookmark from visible text into the deletion",
       Paragraph(BookmarkStart(1, "B") + TextRun("vis") +
                 Deletion(5, DeletedRun("old") + BookmarkEnd(1)) + TextRun("Z")),
       TypeOver(u"B", u"new"),
       {"del{}newZ"}},
      {"a value with a paragraph break",
       endInDeletion,
       InsertAfter(u"B", u"1\r\n2"),
       {"A[B>del{~old~<1]~more~}1", "2Z"}},
  });
}

std::string ContentControl(int id, const std::string& content) {
  return "<w:sdt><w:sdtPr><w:alias w:val=\"Name\"/><w:id w:val=\"" + std::to_string(id) +
         "\"/></w:sdtPr><w:sdtContent>" + content + "</w:sdtContent></w:sdt>";
}

std::string Insertion(int id, const std::string& content) {
  return "<w:ins w:id=\"" + std::to_string(id) + "\" w:author=\"A\">" + content + "</w:ins>";
}

TEST(DocxTypingParagraphBreak, SplitsContainersWithoutRepeatingAnId) {
  const std::string marked = TextRun("a") + BookmarkStart(1, "B") + BookmarkEnd(1) + TextRun("z");
  Check({
      {"inside a content control",
       "<w:p w14:paraId=\"1A2B3C4D\">" + ContentControl(7, marked) + "</w:p>",
       InsertAfter(u"B", u"1\r\n2"),
       {"sdt{a[B><1]1}", "sdt{2z}"}},
      // The new text is nobody's revision: the insertion splits at the bookmark, its halves
      // with ids of their own.
      {"inside a tracked insertion",
       Paragraph(TextRun("«") + Insertion(3, marked) + TextRun("»")),
       InsertAfter(u"B", u"1\r\n2\r\n3"),
       {"«ins{a[B><1]}1", "2", "3ins{z}»"}},
      {"inside an insertion inside a content control",
       Paragraph(ContentControl(2, Insertion(8, marked)) + Deletion(9, DeletedRun("x"))),
       TypeOver(u"B", u"1\n2"),
       {"sdt{ins{a[B><1]}1}", "sdt{2ins{z}}del{~x~}"}},
  });
}

// Text put into another author's tracked insertion would be part of that revision: rejecting
// the template's revisions would take the value away. The insertion splits around it.
TEST(DocxTypingTrackedInsertion, NewTextStandsOutsideTheRevision) {
  const std::string empty = TextRun("a") + BookmarkStart(1, "B") + BookmarkEnd(1) + TextRun("z");
  const std::string full =
      TextRun("a") + BookmarkStart(1, "B") + TextRun("old") + BookmarkEnd(1) + TextRun("z");
  const std::string moved = "<w:moveTo w:id=\"4\" w:author=\"A\">" + empty + "</w:moveTo>";
  Check({
      {"inserted after a bookmark in the middle of the insertion",
       Paragraph(TextRun("«") + Insertion(3, empty) + TextRun("»")),
       InsertAfter(u"B", u"new"),
       {"«ins{a[B><1]}newins{z}»"}},
      {"inserted after a bookmark that ends the insertion",
       Paragraph(Insertion(3, TextRun("a") + BookmarkStart(1, "B") + BookmarkEnd(1))),
       InsertAfter(u"B", u"new"),
       {"ins{a[B><1]}new"}},
      // A value put after a bookmark in the paragraph of the insertion point takes that
      // paragraph apart: typing at the point is refused, never done through a removed node.
      {"inserted after a bookmark that ends the insertion, the selection before it",
       Paragraph(BookmarkStart(2, "S") + BookmarkEnd(2) +
                 Insertion(3, TextRun("a") + BookmarkStart(1, "B") + BookmarkEnd(1))),
       [](word::WordConnection& w) {
         w.BookmarkSelect(u"S");
         w.SelectionTypeText(u"x");
         w.BookmarkRangeInsertAfter(u"B", u"new");
         EXPECT_THROW(w.SelectionTypeText(u"y"), word::WordError);
       },
       {"[S><2]xins{a[B><1]}new"}},
      {"inside moved text",
       Paragraph(moved),
       InsertAfter(u"B", u"new"),
       {"moveTo{a[B><1]}newmoveTo{z}"}},
      {"typed over a bookmark with content",
       Paragraph(Insertion(3, full)),
       TypeOver(u"B", u"new"),
       {"ins{a}newins{z}"}},
      {"a list typed entry by entry, as objectfill types its document list",
       Paragraph(Insertion(3, empty)),
       testing_support::TypeList(u"B", {u"1", u"2"}),
       {"ins{a[B><1]}1", "2ins{z}"}},
      {"typed over a bookmark inside an insertion inside a hyperlink",
       Paragraph("<w:hyperlink w:anchor=\"x\">" + Insertion(3, full) + "</w:hyperlink>"),
       TypeOver(u"B", u"new"),
       {"hyperlink{ins{a}newins{z}}"}},
  });
}

std::string FieldChar(const char* type) {
  return std::string("<w:r><w:fldChar w:fldCharType=\"") + type + "\"/></w:r>";
}

std::string FieldCode(const char* code) {
  return std::string("<w:r><w:instrText xml:space=\"preserve\">") + code + "</w:instrText></w:r>";
}

// A one-cell table.
std::string OneCell(const std::string& paragraphs) {
  return "<w:tbl><w:tblPr/><w:tr><w:tc>" + paragraphs + "</w:tc></w:tr></w:tbl>";
}

Requests TypeOverCell(const char16_t* text) {
  return [=](word::WordConnection& w) {
    w.TableCellSelect(1, 1, 1);
    w.SelectionTypeText(text);
  };
}

TEST(DocxTypingFields, KeepTheirCharactersUnlessTypedOverWhole) {
  const std::string begin = FieldChar("begin") + FieldCode(" PAGE ") + FieldChar("separate");
  const std::string end = FieldChar("end");
  Check({
      {"from the result to after the end: the field keeps its end, the text follows it",
       Paragraph(TextRun("A") + begin + TextRun("1") + BookmarkStart(1, "B") + TextRun("2") + end +
                 TextRun("X") + BookmarkEnd(1) + TextRun("Z")),
       TypeOver(u"B", u"new"),
       {"A{begin}{ PAGE }{sep}1{end}newZ"}},
      {"from before the field into its result: the text goes before the field",
       Paragraph(BookmarkStart(1, "B") + TextRun("A") + begin + TextRun("1") + BookmarkEnd(1) +
                 TextRun("2") + end + TextRun("Z")),
       TypeOver(u"B", u"new"),
       {"new{begin}{ PAGE }{sep}2{end}Z"}},
      {"the whole field goes, as in Word",
       Paragraph(TextRun("A") + BookmarkStart(1, "B") + begin + TextRun("12") + end +
                 BookmarkEnd(1) + TextRun("Z")),
       TypeOver(u"B", u"new"),
       {"AnewZ"}},
      {"inside the result the text replaces result text",
       Paragraph(TextRun("A") + begin + BookmarkStart(1, "B") + TextRun("12") + BookmarkEnd(1) +
                 end + TextRun("Z")),
       TypeOver(u"B", u"new"),
       {"A{begin}{ PAGE }{sep}new{end}Z"}},
      {"a whole field nested in the result of one that reaches out",
       Paragraph(FieldChar("begin") + FieldCode(" IF ") + FieldChar("separate") + TextRun("a") +
                 BookmarkStart(1, "B") + begin + TextRun("x") + end + TextRun("b") + end +
                 TextRun("c") + BookmarkEnd(1) + TextRun("Z")),
       TypeOver(u"B", u"new"),
       {"{begin}{ IF }{sep}a{end}newZ"}},
      {"a field whose result spans paragraphs",
       Paragraph(TextRun("A") + begin + TextRun("1") + BookmarkStart(1, "B") + TextRun("2")) +
           Paragraph(TextRun("3") + end + TextRun("X") + BookmarkEnd(1) + TextRun("Z")),
       TypeOver(u"B", u"new"),
       {"A{begin}{ PAGE }{sep}1{end}newZ"}},
      {"a cell typed over with its field",
       OneCell(Paragraph(TextRun("N ") + begin + TextRun("5") + end)),
       TypeOverCell(u"new"),
       {"new"}},
  });
}

std::string CommentStart(int id) {
  return "<w:commentRangeStart w:id=\"" + std::to_string(id) + "\"/>";
}

std::string CommentEnd(int id) {
  return "<w:commentRangeEnd w:id=\"" + std::to_string(id) + "\"/>";
}

std::string CommentReference(int id) {
  return "<w:r><w:rPr><w:rStyle w:val=\"CommentReference\"/></w:rPr><w:commentReference w:id=\"" +
         std::to_string(id) + "\"/></w:r>";
}

// The comments part stays as the template has it, so every comment keeps its anchors: those
// typed over stay beside the new text, the range shrinking to what is left of it.
TEST(DocxTypingComments, KeepTheirRangeAndReference) {
  Check({
      {"the range starts inside the bookmark: it starts after the text",
       Paragraph(BookmarkStart(1, "B") + CommentStart(0) + TextRun("ab") + BookmarkEnd(1) +
                 TextRun("c") + CommentEnd(0) + CommentReference(0) + TextRun("Z")),
       TypeOver(u"B", u"new"),
       {"new(0c0)(ref 0)Z"}},
      {"the range ends inside the bookmark: it ends before the text",
       Paragraph(TextRun("A") + CommentStart(0) + TextRun("a") + BookmarkStart(1, "B") +
                 TextRun("b") + CommentEnd(0) + CommentReference(0) + TextRun("c") +
                 BookmarkEnd(1) + TextRun("Z")),
       TypeOver(u"B", u"new"),
       {"A(0a0)(ref 0)newZ"}},
      {"the whole comment inside the bookmark",
       Paragraph(TextRun("A") + BookmarkStart(1, "B") + CommentStart(0) + TextRun("ab") +
                 CommentEnd(0) + CommentReference(0) + BookmarkEnd(1) + TextRun("Z")),
       TypeOver(u"B", u"new"),
       {"A(00)(ref 0)newZ"}},
      {"an editing permission's marks stay too",
       Paragraph(TextRun("A") + BookmarkStart(1, "B") +
                 "<w:permStart w:id=\"3\" w:edGrp=\"everyone\"/>" + TextRun("ab") +
                 "<w:permEnd w:id=\"3\"/>" + BookmarkEnd(1) + TextRun("Z")),
       TypeOver(u"B", u"new"),
       {"A(perm 3  perm 3)newZ"}},
      {"a cell typed over",
       OneCell(Paragraph(CommentStart(4) + TextRun("ab")) +
               Paragraph(TextRun("cd") + CommentEnd(4) + CommentReference(4))),
       TypeOverCell(u"new"),
       {"(44)(ref 4)new"}},
  });
}

// The names of the properties of each run that holds the text.
Lines RunProperties(const std::string& xml, const std::string& text) {
  const pugi::xml_document dom = Parse(xml);
  Lines out;
  for (pugi::xpath_node t : dom.select_nodes("//w:r/w:t")) {
    if (t.node().child_value() != text) continue;
    std::string names;
    for (pugi::xml_node child : t.node().parent().child("w:rPr").children()) {
      names += (names.empty() ? "" : " ") + std::string(child.name());
    }
    out.push_back(names);
  }
  return out;
}

// Word's validator wants w:vertAlign among the main namespace's properties in their order, and
// extensions such as w14:ligatures after all of them.
TEST(DocxTypingSchemaOrder, SubscriptStandsWhereTheSchemaPutsIt) {
  const struct {
    const char* look;
    Lines expected;
  } cases[] = {
      {"<w:sz w:val=\"20\"/><w14:ligatures w14:val=\"standard\"/>",
       {"w:sz w:vertAlign w14:ligatures"}},
      {"<w:b/><w:lang w:val=\"ru-RU\"/><w14:ligatures w14:val=\"all\"/><w14:numForm "
       "w14:val=\"lining\"/>",
       {"w:b w:vertAlign w:lang w14:ligatures w14:numForm"}},
      {"<w14:ligatures w14:val=\"standard\"/>", {"w:vertAlign w14:ligatures"}},
  };
  for (const auto& c : cases) {
    OpenedDocx doc(Paragraph(TextRun("M", c.look) + BookmarkStart(1, "B") + BookmarkEnd(1)));
    doc.word.BookmarkSelect(u"B");
    doc.word.SelectionFontSubscript(1);
    doc.word.SelectionTypeText(u"t");
    EXPECT_EQ(RunProperties(doc.word.DocumentXml(), "t"), c.expected) << c.look;
  }
}

// A bookmark that ends with a paragraph mark has its end at the start of the next paragraph,
// where a bookmark that starts right after it starts too. Range.InsertAfter on a range that
// ends with a paragraph mark writes at the start of the next paragraph, as Word documents;
// typing over it keeps that last mark (Word's documentation leaves it open; the next paragraph
// and what it holds stay whole), and no value written after it lands inside the next bookmark.
TEST(DocxTypingParagraphMark, ABookmarkEndingWithOneLeavesTheNextParagraphAndBookmarkWhole) {
  const std::string next = Paragraph(BookmarkStart(2, "N") + TextRun("second") + BookmarkEnd(2));
  const std::string blockEnd =
      Paragraph(BookmarkStart(1, "A") + TextRun("first")) + BookmarkEnd(1) + next;
  const std::string startFirst =
      Paragraph(BookmarkStart(1, "A") + TextRun("first")) +
      Paragraph(BookmarkStart(2, "N") + BookmarkEnd(1) + TextRun("second") + BookmarkEnd(2));
  const Requests typeBoth = [](auto& w) {
    TypeOver(u"A", u"x")(w);
    TypeOver(u"N", u"y")(w);
  };
  const Requests insertThenType = [](auto& w) {
    InsertAfter(u"A", u"x")(w);
    TypeOver(u"N", u"y")(w);
  };
  Check({
      {"typed over, the end between the paragraphs", blockEnd, typeBoth, {"x", "y"}},
      {"typed over, the end inside the next paragraph", startFirst, typeBoth, {"x", "y"}},
      {"inserted after, then the next bookmark typed over",
       startFirst,
       insertThenType,
       {"[A>first", "<1]xy"}},
      {"a paragraph mark alone",
       Paragraph(TextRun("a") + BookmarkStart(1, "A")) + Paragraph(BookmarkEnd(1) + TextRun("b")),
       TypeOver(u"A", u"x"),
       {"a[A><1]x", "b"}},
  });
}

// Word keeps no run without text, so typing into a cell looks like its first text, else like
// its paragraph mark; an empty run's properties do not count.
TEST(DocxTypingCell, TakesTheLookOfTheFirstTextElseOfTheParagraphMark) {
  const std::string mark = "<w:rPr><w:sz w:val=\"28\"/></w:rPr>";
  testing_support::CheckCases(
      {
          {"an empty run before the text",
           OneCell(Paragraph(TextRun("", "<w:b/>") + TextRun("old", "<w:i/>"), mark)),
           TypeOverCell(u"new"),
           {"| {i:new} |"}},
          {"only an empty run",
           OneCell(Paragraph(TextRun("", "<w:b/>"), mark)),
           TypeOverCell(u"new"),
           {"| {sz=28:new} |"}},
          {"an empty first paragraph: its mark",
           OneCell(Paragraph("", mark) + Paragraph(TextRun("old", "<w:i/>"))),
           TypeOverCell(u"new"),
           {"| {sz=28:new} |"}},
      },
      [](const std::string& xml) { return testing_support::RenderBody(xml); });
}

// Bookmarks.ShowHidden decides whether the collection lists hidden bookmarks (names starting
// with "_"); Exists and Item by name are documented without it, and a hidden bookmark is used
// by name from code. Filled like any other.
TEST(DocxTypingHiddenBookmarks, ExistAndAreFilled) {
  OpenedDocx doc(Paragraph(BookmarkStart(1, "_GoBack") + BookmarkEnd(1) + TextRun("a")) +
                 Paragraph(BookmarkStart(2, "_Toc123456") + TextRun("Глава") + BookmarkEnd(2)));
  EXPECT_TRUE(doc.word.BookmarksExists(u"_GoBack"));
  EXPECT_TRUE(doc.word.BookmarksExists(u"_toc123456"));
  EXPECT_FALSE(doc.word.BookmarksExists(u"_Toc"));
  doc.word.BookmarkRangeInsertAfter(u"_GoBack", u"1");
  doc.word.BookmarkSelect(u"_Toc123456");
  doc.word.SelectionTypeText(u"2");
  EXPECT_EQ(Paragraphs(doc.word.DocumentXml()), Lines({"[_GoBack><1]1a", "2"}));

  // Word leaves _GoBack where the last edit was, also between a row's last cell and its end;
  // both marks go to the start of the next row, the end after the start.
  OpenedDocx row("<w:tbl><w:tblPr/><w:tr><w:tc>" + Paragraph(TextRun("a")) + "</w:tc>" +
                 BookmarkStart(0, "_GoBack") + BookmarkEnd(0) + "</w:tr><w:tr><w:tc>" +
                 Paragraph(TextRun("b")) + "</w:tc></w:tr></w:tbl>" + Paragraph(""));
  row.word.BookmarkSelect(u"_GoBack");
  row.word.SelectionTypeText(u"x");
  EXPECT_EQ(row.Body(true), Lines({"| a |", "| [_GoBack><0]xb |", ""}));
}

}  // namespace
