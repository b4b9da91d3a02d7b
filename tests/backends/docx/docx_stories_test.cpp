// Bookmarks outside the main text: in headers, footers and notes, which Word's Bookmarks
// collection holds as well, and in text boxes that Word writes twice (mc:Choice and mc:Fallback).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <pugixml.hpp>
#include <string>

#include "backends/docx/docx_word.h"
#include "tests/support/docx_fixture.h"
#include "tests/support/docx_opened.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::BookmarkEnd;
using testing_support::BookmarkStart;
using testing_support::CompressedParts;
using testing_support::Paragraph;
using testing_support::TextRun;

// Declares the w, mc, wps and v prefixes on every part root that Part builds, so text box markup
// (mc:AlternateContent, wps:wsp, v:shape) parses in any part, not only in the body.
constexpr const char* kNamespaces =
    R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
    R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" )"
    R"(xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" )"
    R"(xmlns:v="urn:schemas-microsoft-com:vml")";

// A function-local static, built on the first call and kept to program end, so every DocxWord in
// these tests is constructed from the same code page instance.
const text::CodePage& Utf8() {
  static const text::CodePage codePage("UTF-8");
  return codePage;
}

// Builds a whole part: the XML declaration, then a root in the w namespace around the content. For
// example, Part("hdr", x) gives "<w:hdr xmlns:w=... xmlns:v=...>x</w:hdr>", so callers pass root
// names such as "document", "hdr", "ftr" or "footnotes".
std::string Part(const std::string& root, const std::string& content) {
  return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:)" + root + " " +
         kNamespaces + ">" + content + "</w:" + root + ">";
}

std::string Relationships(const std::string& content) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>)"
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" +
         content + "</Relationships>";
}

// The type is appended to the officeDocument relationships base, so "header" becomes
// .../relationships/header. The target is written as given: the fixture uses both a relative one
// ("header1.xml") and an absolute one ("/word/footer1.xml"), and the engine has to resolve both to
// parts under word/.
std::string Relationship(const std::string& id, const std::string& type,
                         const std::string& target) {
  return "<Relationship Id=\"" + id +
         "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + type +
         "\" Target=\"" + target + "\"/>";
}

// A template with a header and a footer that hold bookmarks, a second header that is not
// filled, and a third without bookmarks.
struct WithStories {
  // The package is built in memory and written to a temporary file named plan.doc. The body holds
  // no bookmark, so every bookmark the tests use lives in a header, the footer or the footnote.
  // header2 keeps its marks outside its paragraph, and header3 is listed as a relationship only to
  // show that untouched stories stay unchanged.
  WithStories()
      : file("plan.doc",
             testing_support::ZipBytes(
                 {{"_rels/.rels",
                   Relationships(Relationship("rId1", "officeDocument", "word/document.xml"))},
                  {"word/document.xml",
                   Part("document", "<w:body>" + Paragraph(TextRun("Тело")) + "</w:body>")},
                  {"word/_rels/document.xml.rels",
                   Relationships(Relationship("rId7", "header", "header1.xml") +
                                 Relationship("rId8", "footer", "/word/footer1.xml") +
                                 Relationship("rId9", "header", "header2.xml") +
                                 Relationship("rId10", "footnotes", "footnotes.xml") +
                                 Relationship("rId11", "header", "header3.xml"))},
                  {"word/header1.xml",
                   Part("hdr", Paragraph(TextRun("Дело ") + BookmarkStart(1, "HeaderCase") +
                                         BookmarkEnd(1)))},
                  {"word/footer1.xml",
                   Part("ftr", Paragraph(TextRun("Лист ") + BookmarkStart(2, "Sheet") +
                                         TextRun("?") + BookmarkEnd(2)))},
                  // Marks between paragraphs, which the engine's index moves into them.
                  {"word/header2.xml",
                   Part("hdr",
                        BookmarkStart(3, "Top") + Paragraph(TextRun("Первая")) + BookmarkEnd(3))},
                  {"word/footnotes.xml",
                   Part("footnotes", "<w:footnote w:id=\"1\">" +
                                         Paragraph(TextRun("Выписка от ") +
                                                   BookmarkStart(4, "NoteDate") + BookmarkEnd(4)) +
                                         "</w:footnote>")},
                  {"word/header3.xml", Part("hdr", Paragraph(TextRun("Без закладок")))}})),
        word(Utf8()) {
    // DocumentsOpen takes a UTF-16 path, so the UTF-8 path string is converted first. Opening here
    // means each test starts with the template already loaded.
    word.DocumentsOpen(text::Utf8ToUtf16(file.PathString()));
  }
  // Saves the filled copy as filled.docx beside the template and reads its bytes back. The
  // conformance check compares the template with the result and expects an empty fault list. It
  // uses EXPECT, not ASSERT, so the saved bytes are still returned for the later checks when
  // faults are found.
  std::string Saved() {
    const auto output = file.Path().parent_path() / "filled.docx";
    word.Save(output.string(), false);
    const std::string saved = testing_support::ReadFileBytes(output);
    EXPECT_EQ(
        testing_support::ConformanceFaults(testing_support::ReadFileBytes(file.Path()), saved),
        std::vector<std::string>{});
    return saved;
  }
  // Members are built in the order they are declared: the template file exists before word is
  // constructed, and word is destroyed before the file goes away.
  testing_support::TempFile file;
  word::DocxWord word;
};

TEST(DocxStories, BookmarksInHeadersFootersAndNotesAreFilledThereAndOnlyTheirPartsChange) {
  WithStories opened;
  // The name is asked in lower case while the part holds "HeaderCase", so lookup ignores case even
  // for bookmarks outside the body.
  EXPECT_TRUE(opened.word.BookmarksExists(u"headercase"));
  opened.word.BookmarkRangeInsertAfter(u"HeaderCase", u"№ 12");
  opened.word.BookmarkRangeInsertAfter(u"NoteDate", u"01.12.2026");
  opened.word.BookmarkSelect(u"Sheet");
  opened.word.SelectionTypeText(u"3");
  const std::string saved = opened.Saved();

  const auto parts = testing_support::ReadParts(saved);
  // The new run must follow the bookmarkEnd: the empty bookmark stays in front of the value and
  // does not grow to enclose it.
  EXPECT_NE(parts.at("word/header1.xml")
                .find("Дело </w:t></w:r><w:bookmarkStart w:id=\"1\" "
                      "w:name=\"HeaderCase\"/><w:bookmarkEnd w:id=\"1\"/>"
                      "<w:r><w:t>№ 12</w:t></w:r>"),
            std::string::npos)
      << parts.at("word/header1.xml");
  EXPECT_NE(parts.at("word/footer1.xml").find("<w:t>3</w:t>"), std::string::npos);
  EXPECT_EQ(parts.at("word/footer1.xml").find("<w:t>?</w:t>"), std::string::npos);
  // Both maps are built from the package bytes, one from the template on disk and one from the
  // saved result. The loop requires each filled part to differ, then drops it, so the comparison
  // below covers only what was not filled.
  auto before = CompressedParts(testing_support::ReadFileBytes(opened.file.Path()));
  auto after = CompressedParts(saved);
  EXPECT_NE(parts.at("word/footnotes.xml").find("<w:t>01.12.2026</w:t>"), std::string::npos);
  for (const char* changed : {"word/header1.xml", "word/footer1.xml", "word/footnotes.xml"}) {
    EXPECT_NE(before.at(changed), after.at(changed)) << changed;
    before.erase(changed);
    after.erase(changed);
  }
  // The main part, written anew, reads as it did.
  EXPECT_EQ(before, after);  // header2, header3 and the relationships, byte for byte
  // Top sat between paragraphs in header2. It is still found after saving, while header2 itself
  // stayed byte for byte the same.
  EXPECT_TRUE(opened.word.BookmarksExists(u"Top"));
}

// A paragraph split inside a content control gives the new half an id that no story holds.
TEST(DocxStories, NewIdsStandAboveTheIdsOfEveryStory) {
  // The body's content control holds id 5 and the header's holds id 6. Splitting the body's
  // paragraph must give the second half of the control a new id.
  const std::string control = "<w:sdt><w:sdtPr><w:id w:val=\"5\"/></w:sdtPr><w:sdtContent>" +
                              BookmarkStart(1, "B") + TextRun("a") + BookmarkEnd(1) +
                              "</w:sdtContent></w:sdt>";
  const std::string headerControl = "<w:sdt><w:sdtPr><w:id w:val=\"6\"/></w:sdtPr><w:sdtContent>" +
                                    TextRun("h") + "</w:sdtContent></w:sdt>";
  // Unlike WithStories, this package has no _rels/.rels entry, only the main part, its
  // relationships and one header.
  const testing_support::TempFile file(
      "plan.doc",
      testing_support::ZipBytes(
          {{"word/document.xml", Part("document", "<w:body>" + Paragraph(control) + "</w:body>")},
           {"word/_rels/document.xml.rels",
            Relationships(Relationship("rId7", "header", "header1.xml"))},
           {"word/header1.xml", Part("hdr", Paragraph(headerControl))}}));
  word::DocxWord word(Utf8());
  word.DocumentsOpen(text::Utf8ToUtf16(file.PathString()));
  // "\r\n" is one paragraph break, so the paragraph inside the control splits once, after "x".
  word.BookmarkRangeInsertAfter(u"B", u"x\r\ny");
  const std::string xml = word.DocumentXml();
  EXPECT_NE(xml.find("<w:id w:val=\"5\"/>"), std::string::npos) << xml;
  // The check reads only the main part: id 6 appearing there would repeat the header's control id.
  EXPECT_EQ(xml.find("<w:id w:val=\"6\"/>"), std::string::npos) << "the header's id, again";
}

// A text box as Word writes it: the shape for current readers, and a VML copy for older ones.
std::string TextBox(const std::string& content) {
  // The same content is written twice: under mc:Choice as a wps text box and under mc:Fallback as
  // a VML textbox. The surrounding w:r places the whole box inline in a paragraph, so any edit has
  // to reach both copies of w:txbxContent.
  return "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:wsp><wps:txbx>"
         "<w:txbxContent>" +
         content +
         "</w:txbxContent></wps:txbx></wps:wsp></w:drawing></mc:Choice><mc:Fallback><w:pict>"
         "<v:shape><v:textbox><w:txbxContent>" +
         content +
         "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback>"
         "</mc:AlternateContent></w:r>";
}

// A template whose body is one paragraph that holds the text box, open in the engine.
struct OpenedBox {
  // The package holds only the main part, whose one paragraph contains the box, and it is opened
  // as soon as the object is built.
  explicit OpenedBox(const std::string& box)
      : file("plan.doc", testing_support::ZipBytes(
                             {{"word/document.xml",
                               Part("document", "<w:body>" + Paragraph(box) + "</w:body>")}})),
        word(Utf8()) {
    word.DocumentsOpen(text::Utf8ToUtf16(file.PathString()));
  }
  testing_support::TempFile file;
  word::DocxWord word;
};

TEST(DocxStories, ABookmarkInATextBoxIsFilledInBothCopiesOfTheBox) {
  const std::string box = TextBox(
      Paragraph(TextRun("Кадастровый номер ") + BookmarkStart(1, "Number") + BookmarkEnd(1)) +
      Paragraph(BookmarkStart(2, "Owner") + TextRun("ФИО") + BookmarkEnd(2)));
  OpenedBox opened(box);
  word::DocxWord& word = opened.word;
  word.BookmarkRangeInsertAfter(u"Number", u"77:01:0001001:1234");
  word.BookmarkSelect(u"Owner");
  // Subscript is switched on before typing, so the typed run has to carry w:vertAlign in both
  // copies.
  word.SelectionFontSubscript(1);
  word.SelectionTypeText(u"Иванов");

  const std::string xml = word.DocumentXml();
  // Splits the XML at the first mc:Fallback: the text before it holds the Choice copy, and the
  // text after it holds the VML copy.
  const size_t fallback = xml.find("<mc:Fallback>");
  ASSERT_NE(fallback, std::string::npos);
  for (const std::string& copy : {xml.substr(0, fallback), xml.substr(fallback)}) {
    EXPECT_NE(copy.find("<w:t>77:01:0001001:1234</w:t>"), std::string::npos) << copy;
    EXPECT_NE(copy.find("<w:vertAlign w:val=\"subscript\"/></w:rPr><w:t>Иванов</w:t>"),
              std::string::npos)
        << copy;
    // "ФИО" gone from each half shows that typing replaced the selection in both copies, not only
    // in one.
    EXPECT_EQ(copy.find("ФИО"), std::string::npos) << copy;
  }
}

// objectfill types its document list entry by entry, a paragraph break between: every entry
// reaches both copies of the box.
TEST(DocxStories, AListTypedIntoATextBoxReachesBothCopiesWhole) {
  const std::string box =
      TextBox(Paragraph(TextRun("Документы: ") + BookmarkStart(1, "Docum") + BookmarkEnd(1)));
  OpenedBox opened(box);
  word::DocxWord& word = opened.word;
  // TypeList returns a callable, which is applied here to the open engine.
  testing_support::TypeList(u"Docum", {u"Акт", u"План", u"Схема"})(word);
  pugi::xml_document dom;
  ASSERT_TRUE(dom.load_string(word.DocumentXml().c_str()));
  // Exactly two w:txbxContent nodes: the edit must neither drop a copy nor add a third.
  const pugi::xpath_node_set copies = dom.select_nodes("//w:txbxContent");
  ASSERT_EQ(copies.size(), 2u);
  for (const pugi::xpath_node& copy : copies) {
    std::vector<std::string> paragraphs;
    // Only direct w:p children of each copy are read, and each paragraph's text joins all of its
    // w:t nodes.
    for (pugi::xml_node p : copy.node().children("w:p")) {
      std::string text;
      for (const pugi::xpath_node& t : p.select_nodes(".//w:t")) text += t.node().child_value();
      paragraphs.push_back(text);
    }
    // The first entry joins the label's paragraph and each later entry opens a new one. On failure
    // the parent's name (wps:txbx or v:textbox) tells which copy went wrong.
    EXPECT_EQ(paragraphs, (std::vector<std::string>{"Документы: Акт", "План", "Схема"}))
        << copy.node().parent().name();
  }
}

// A Word-made fax template: its header holds the sender's fields in a text box, twice.
TEST(DocxStories, CorpusHeaderTextBoxBookmarksAreFilledInBothCopies) {
  // FILL_CORPUS_DIR comes from the build. When the document is missing, the test is skipped rather
  // than failed.
  const std::filesystem::path document = std::filesystem::path(FILL_CORPUS_DIR) / "documents" /
                                         "ptools__TestFiles__DB__HeadersFooters__Dest__Fax.docx";
  if (!std::filesystem::exists(document)) GTEST_SKIP() << "no corpus document " << document;
  // The engine opens a temporary copy, and the output is saved beside that copy, not beside the
  // corpus file.
  const testing_support::TempFile file("fax.doc", testing_support::ReadFileBytes(document));
  word::DocxWord word(Utf8());
  word.DocumentsOpen(text::Utf8ToUtf16(file.PathString()));
  ASSERT_TRUE(word.BookmarksExists(u"OFF_Phone"));
  word.BookmarkRangeInsertAfter(u"OFF_Phone", u"+7 495 000-00-00");
  const auto output = file.Path().parent_path() / "filled.docx";
  word.Save(output.string(), false);

  const std::string saved = testing_support::ReadFileBytes(output);
  EXPECT_EQ(testing_support::ConformanceFaults(testing_support::ReadFileBytes(file.Path()), saved),
            std::vector<std::string>{});
  const std::string header = testing_support::ReadParts(saved).at("word/header1.xml");
  const size_t fallback = header.find("<mc:Fallback>");
  ASSERT_NE(fallback, std::string::npos);
  // The number must appear before mc:Fallback, in the Choice copy, and again after it, in the VML
  // copy.
  EXPECT_LT(header.find("+7 495 000-00-00"), fallback);
  EXPECT_NE(header.find("+7 495 000-00-00", fallback), std::string::npos);
  auto before = CompressedParts(testing_support::ReadFileBytes(file.Path()));
  auto after = CompressedParts(saved);
  // Here the main part is also dropped before comparing, so only the remaining parts must match
  // byte for byte.
  for (const char* changed : {"word/header1.xml", "word/document.xml"}) {
    before.erase(changed);
    after.erase(changed);
  }
  EXPECT_EQ(before, after);
}

}  // namespace
