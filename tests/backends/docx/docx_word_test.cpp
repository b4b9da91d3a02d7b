// The embedded engine behind the Word seam: each request's effect, checked on the XML that the
// engine writes.
#include "backends/docx/docx_word.h"

#include <gtest/gtest.h>

#include <functional>

#include "datafile/data_file.h"
#include "layouts/fill_failure.h"
#include "layouts/table_filler.h"
#include "tests/support/docx_fixture.h"
#include "tests/support/docx_opened.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::BookmarkEnd;
using testing_support::BookmarkStart;
using testing_support::Paragraph;
using testing_support::RenderBody;
using testing_support::TextRun;
using Lines = std::vector<std::string>;
using testing_support::Requests;

using Opened = testing_support::OpenedDocx;

// Returns the shared UTF-8 code page from the test support. FillSection and the DocxWord
// constructors below take it, so every document in these tests reads and writes text through the
// same page.
const text::CodePage& Utf8() {
  return testing_support::Utf8CodePage();
}

// Wraps content in a w:tc whose tcPr sets a fixed width of 2000 dxa.
// TheRowsOfTheXmlAreCopiedExactly and ANewRowHoldsNoRevisionOfTheRowItCopies search for this exact
// tcPr string, so a change here must be made there too.
std::string Cell(const std::string& content) {
  return "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" + content + "</w:tc>";
}

// Builds a w:tbl with a single top border, then one w:tr per inner vector. Each row gets trHeight
// 300 and runs each of its strings through Cell. For example, {{"a","b"},{"c"}} gives a first row
// with two cells and a second row with one. Later tests search for the trHeight string literally
// in copied rows.
std::string Table(const std::vector<std::vector<std::string>>& rows) {
  std::string out =
      "<w:tbl><w:tblPr><w:tblBorders><w:top w:val=\"single\"/></w:tblBorders></w:tblPr>";
  for (const auto& row : rows) {
    out += "<w:tr><w:trPr><w:trHeight w:val=\"300\"/></w:trPr>";
    for (const auto& cell : row) out += Cell(cell);
    out += "</w:tr>";
  }
  return out + "</w:tbl>";
}

// A paragraph with a bookmark around (or at) content.
std::string Marked(const std::string& before, int id, const std::string& name,
                   const std::string& content, const std::string& after) {
  // The start and end marks enclose content, so empty content gives a collapsed bookmark that
  // marks a point rather than a range. The before and after arguments are run XML that is already
  // built.
  return Paragraph(before + BookmarkStart(id, name) + content + BookmarkEnd(id) + after);
}

// Hands the cases to the shared runner with RenderBody as the way to turn the engine's written XML
// into lines. The expected Lines of every case are compared with that rendering: "{b:...}" carries
// a run's look, "(jc=...)" a paragraph's properties and "| a | b |" a table row.
void Check(const std::vector<testing_support::RequestCase>& cases) {
  testing_support::CheckCases(cases, [](const std::string& xml) { return RenderBody(xml); });
}

// InsertAfter puts text right behind the bookmark's end. The text takes the look of the run
// nearest before the insertion point, or the paragraph mark's look when no run comes before it.
TEST(DocxWordInsertAfter, LandsAfterTheBookmarkLookingLikeTheTextBeforeIt) {
  const std::string bold = "<w:b/>";
  Check({
      {"empty bookmark takes the look of the text before",
       Marked(TextRun("Дом: ", bold), 1, "Name", "", TextRun(" конец")),
       [](auto& w) { w.BookmarkRangeInsertAfter(u"Name", u"Иванов"); },
       {"{b:Дом: }{b:Иванов} конец"}},
      {"bookmark with content: after it, in its look",
       Marked(TextRun("a "), 1, "Name", TextRun("old", "<w:i/>"), TextRun(" z")),
       [](auto& w) { w.BookmarkRangeInsertAfter(u"Name", u"new"); },
       {"a {i:old}{i:new} z"}},
      {"bookmark across runs: the look of its last run",
       Marked("", 1, "Name", TextRun("x", bold) + TextRun("y", "<w:u w:val=\"single\"/>"), ""),
       [](auto& w) { w.BookmarkRangeInsertAfter(u"Name", u"!"); },
       {"{b:x}{u=single:y}{u=single:!}"}},
      {"nothing before: the paragraph mark's look",
       Paragraph(BookmarkStart(1, "Name") + BookmarkEnd(1), "<w:rPr><w:sz w:val=\"28\"/></w:rPr>"),
       [](auto& w) { w.BookmarkRangeInsertAfter(u"Name", u"v"); },
       {"{sz=28:v}"}},
      {"a second insertion lands before the first",
       Marked(TextRun("Char7:"), 1, "Char7", "", ""),
       [](auto& w) {
         w.BookmarkRangeInsertAfter(u"Char7", u"line 11");
         w.BookmarkRangeInsertAfter(u"Char7", u"line 12");
       },
       {"Char7:line 12line 11"}},
      {"in a table cell",
       Table({{Marked(TextRun("N"), 1, "InCell", "", "")}}),
       [](auto& w) { w.BookmarkRangeInsertAfter(u"InCell", u"42"); },
       {"| N42 |"}},
      {"CR LF starts a paragraph with the current one's properties",
       Paragraph(TextRun("A") + BookmarkStart(1, "Name") + BookmarkEnd(1) + TextRun("Z"),
                 "<w:jc w:val=\"center\"/>"),
       [](auto& w) { w.BookmarkRangeInsertAfter(u"Name", u"1\r\n2\r3\n4"); },
       {"(jc=center) A1", "(jc=center) 2", "(jc=center) 3", "(jc=center) 4Z"}},
      {"the name is matched without regard to case, Cyrillic too",
       Marked("", 1, "ДомNo", "", ""),
       [](auto& w) {
         // Matching ignores case for Cyrillic letters as well. "дом" is only a prefix of the name,
         // so it does not match.
         EXPECT_TRUE(w.BookmarksExists(u"домno"));
         EXPECT_FALSE(w.BookmarksExists(u"дом"));
         w.BookmarkRangeInsertAfter(u"ДОМNO", u"x");
       },
       {"x"}},
      {"a bookmark ending after a whole paragraph: the start of the next one",
       Paragraph(BookmarkStart(1, "Whole") + TextRun("first")) + BookmarkEnd(1) +
           Paragraph(TextRun("second")),
       [](auto& w) { w.BookmarkRangeInsertAfter(u"Whole", u">"); },
       {"first", ">second"}},
      {"tabs and manual line breaks become run elements",
       Marked("", 1, "Name", "", ""),
       [](auto& w) { w.BookmarkRangeInsertAfter(u"Name", u"a\tb\vc"); },
       {"a\\tb\\vc"}},
  });
}

// Unlike InsertAfter, typing goes through a selection. The text replaces what is selected, and the
// point is left after it, so consecutive calls append in order.
TEST(DocxWordTypeText, ReplacesTheSelectionAndLeavesThePointAfterIt) {
  Check({
      {"an empty bookmark: the text follows it",
       Marked(TextRun("N: ", "<w:b/>"), 1, "B", "", ""),
       [](auto& w) {
         // Selecting a collapsed bookmark puts the point on it. "1" and then "2" follow in order
         // and take the look of the bold run before them. No text is replaced, so the bookmark
         // survives.
         w.BookmarkSelect(u"B");
         w.SelectionTypeText(u"1");
         w.SelectionTypeText(u"2");
         EXPECT_TRUE(w.BookmarksExists(u"B"));
       },
       {"{b:N: }{b:1}{b:2}"}},
      {"a bookmark with content: replaced, in the look of its first character",
       Marked(TextRun("["), 1, "B", TextRun("old", "<w:i/>") + TextRun("er"), TextRun("]")),
       [](auto& w) {
         w.BookmarkSelect(u"B");
         w.SelectionTypeText(u"new");
         EXPECT_FALSE(w.BookmarksExists(u"B"));  // typing over a bookmark's text removes it
       },
       {"[{i:new}]"}},
      {"a bookmark across paragraphs: they join",
       Paragraph(TextRun("A") + BookmarkStart(1, "B") + TextRun("x")) +
           Paragraph(TextRun("y") + BookmarkEnd(1) + TextRun("C"), "<w:jc w:val=\"right\"/>"),
       [](auto& w) {
         w.BookmarkSelect(u"B");
         // The selection runs from "x" in the first paragraph to "y" in the second. Replacing it
         // merges the two paragraphs, and the merged paragraph keeps the second paragraph's
         // jc=right.
         w.SelectionTypeText(u"-");
       },
       {"(jc=right) A-C"}},
      {"a document list: one paragraph per entry, none empty between",
       Marked(TextRun("Документы: "), 1, "Docum", "", ""),
       [](auto& w) {
         w.BookmarkSelect(u"Docum");
         // Each "\r\n" piece typed on its own call starts one new paragraph. Three entries
         // therefore give exactly three paragraphs, with no empty paragraph from a trailing break.
         for (const char16_t* piece : {u"Акт", u"\r\n", u"План", u"\r\n", u"Схема"})
           w.SelectionTypeText(piece);
       },
       {"Документы: Акт", "План", "Схема"}},
      {"subscript for what is typed next",
       Marked("", 1, "B", "", ""),
       [](auto& w) {
         w.BookmarkSelect(u"B");
         w.SelectionTypeText(u"M");
         // A value of 1 turns subscript on for what is typed next, and 0 turns it off again. Only
         // the "t" typed between the two calls carries vertAlign=subscript.
         w.SelectionFontSubscript(1);
         w.SelectionTypeText(u"t");
         w.SelectionFontSubscript(0);
         w.SelectionTypeText(u" = 5");
       },
       {"M{vertAlign=subscript:t} = 5"}},
      {"EndKey goes to the end of the paragraph",
       Marked(TextRun("a"), 1, "B", TextRun("b"), TextRun("c")),
       [](auto& w) {
         w.BookmarkSelect(u"B");
         // wdLine moves the point past the selected "b" and the trailing "c" to the end of the
         // paragraph, so "!" lands after "abc".
         w.SelectionEndKey(word::wdLine);
         w.SelectionTypeText(u"!");
       },
       {"abc!"}},
      {"MoveRight steps over one character",
       Marked("", 1, "B", "", TextRun("abc")),
       [](auto& w) {
         w.BookmarkSelect(u"B");
         // After collapsing to the start, the point sits on the empty bookmark before "abc". One
         // character to the right puts it after "a", so "X" gives "aXbc".
         w.SelectionCollapse(word::wdCollapseStart);
         w.SelectionMoveRight(word::wdCharacter, 1);
         w.SelectionTypeText(u"X");
       },
       {"aXbc"}},
      {"MoveRight collapses a range to its end",
       Marked("", 1, "B", TextRun("ab"), TextRun("c")),
       [](auto& w) {
         w.BookmarkSelect(u"B");
         // With "ab" still selected, the first move only collapses the selection to its end
         // instead of stepping over a character. "X" lands after "ab" and before "c".
         w.SelectionMoveRight(word::wdCharacter, 1);
         w.SelectionTypeText(u"X");
       },
       {"abXc"}},
      {"MoveRight from a paragraph's end into the next paragraph",
       Marked(TextRun("a"), 1, "B", "", "") + Paragraph(TextRun("b")),
       [](auto& w) {
         w.BookmarkSelect(u"B");
         w.SelectionEndKey(word::wdLine);
         // From the end of a paragraph, one character to the right crosses the paragraph mark and
         // puts the point at the start of the next paragraph, before "b".
         w.SelectionMoveRight(word::wdCharacter, 1);
         w.SelectionTypeText(u"X");
       },
       {"a", "Xb"}},
      {"MoveRight from a paragraph's end into the table that follows",
       Marked(TextRun("a"), 1, "B", "", "") + Table({{Paragraph(TextRun("c1"))}}),
       [](auto& w) {
         w.BookmarkSelect(u"B");
         w.SelectionEndKey(word::wdLine);
         // When a table follows the paragraph, crossing the paragraph mark puts the point at the
         // start of the table's first cell.
         w.SelectionMoveRight(word::wdCharacter, 1);
         w.SelectionTypeText(u"X");
       },
       {"a", "| Xc1 |"}},
  });
}

TEST(DocxWordTables, CellsRowsAndMovesBetweenThem) {
  // A centered paragraph with a bold run. The cases check that typing into this cell, and copying
  // its row, keep both properties.
  const std::string boldCell = Paragraph(TextRun("old", "<w:b/>"), "<w:jc w:val=\"center\"/>");
  const std::string body = Table({{Paragraph(TextRun("h1")), Paragraph(TextRun("h2"))},
                                  {boldCell, Paragraph(TextRun("x") + TextRun("y"))}}) +
                           Paragraph(TextRun("after"));
  Check({
      {"a cell's text is replaced, keeping its paragraph and run formatting",
       body,
       [](auto& w) {
         // Tables, rows and cells are addressed from 1, as (table, row, column). Typing an empty
         // string into cell (1,2,2) clears its "xy" and leaves the cell empty.
         EXPECT_EQ(w.TableRowsCount(1), 2);
         w.TableCellSelect(1, 2, 1);
         w.SelectionTypeText(u"new");
         w.TableCellSelect(1, 2, 2);
         w.SelectionTypeText(u"");
       },
       {"| h1 | h2 |", "| (jc=center) {b:new} |  |", "after"}},
      {"a row below copies the properties and the first run's look, no text",
       body,
       [](auto& w) {
         w.TableCellSelect(1, 2, 1);
         // The new row below copies row 2's paragraph properties and the look of each cell's first
         // run, but none of its text. Typing "n" into it therefore comes out centered and bold.
         w.SelectionInsertRowsBelow(1);
         EXPECT_EQ(w.TableRowsCount(1), 3);
         w.TableCellSelect(1, 3, 1);
         w.SelectionTypeText(u"n");
       },
       {"| h1 | h2 |", "| (jc=center) {b:old} | xy |", "| (jc=center) {b:n} |  |", "after"}},
      {"a row above, left selected: Collapse puts the point in its first cell",
       body,
       [](auto& w) {
         w.TableCellSelect(1, 2, 2);
         // InsertRows adds a row above the selected row 2, copied from that row, and leaves the
         // new row selected. Collapsing to the start puts the point in the new row's first cell,
         // so "A" gets jc=center and bold.
         w.SelectionInsertRows(1);
         w.SelectionCollapse(word::wdCollapseStart);
         w.SelectionTypeText(u"A");
       },
       {"| h1 | h2 |", "| (jc=center) {b:A} |  |", "| (jc=center) {b:old} | xy |", "after"}},
      {"MoveRight: from a cell's end to the next cell, and to the next row",
       body,
       [](auto& w) {
         w.TableCellSelect(1, 1, 1);
         w.SelectionTypeText(u"1");
         // "1" replaces "h1", leaving the point at the end of the cell. One character to the right
         // enters cell (1,2) before "h2". EndKey then goes to the end of that cell, and the next
         // move wraps to the first cell of row 2, so "3" lands before "old".
         w.SelectionMoveRight(word::wdCharacter, 1);
         w.SelectionTypeText(u"2");
         w.SelectionEndKey(word::wdLine);
         w.SelectionMoveRight(word::wdCharacter, 1);
         w.SelectionTypeText(u"3");
       },
       {"| 1 | 2h2 |", "| (jc=center) {b:3}{b:old} | xy |", "after"}},
      {"MoveRight from the last cell leaves the table",
       body,
       [](auto& w) {
         w.TableCellSelect(1, 2, 2);
         w.SelectionTypeText(u"z");
         // From the end of the table's last cell, one character to the right leaves the table. The
         // point lands at the start of the following paragraph, so ">" comes before "after".
         w.SelectionMoveRight(word::wdCharacter, 1);
         w.SelectionTypeText(u">");
       },
       {"| h1 | h2 |", "| (jc=center) {b:old} | z |", ">after"}},
      {"MoveRight at the end of the document does nothing, however far",
       Paragraph(TextRun("ab")),
       [](auto& w) {
         // The point starts at the document's start, so the first move puts it after "a". A count
         // of two billion then stops at the document's end without failing, and "2" follows "b".
         w.SelectionMoveRight(word::wdCharacter, 1);
         w.SelectionTypeText(u"1");
         w.SelectionMoveRight(word::wdCharacter, 2'000'000'000);
         w.SelectionTypeText(u"2");
       },
       {"a1b2"}},
  });
}

TEST(DocxWordTables, TheRowsOfTheXmlAreCopiedExactly) {
  Opened doc(Table({{Cell(Paragraph(TextRun("a", "<w:b/>"), "<w:jc w:val=\"center\"/>"))}}));
  doc.word.TableCellSelect(1, 1, 1);
  doc.word.SelectionInsertRows(1);  // above: always written as XML at once
  const std::string xml = doc.word.DocumentXml();
  // The second <w:tr> exists only if a row was written. The row and cell properties must then be
  // found in the XML. find equals rfind only when "a" occurs at most once, so the cell's text was
  // not copied into the new row.
  const size_t second = xml.find("<w:tr>", xml.find("<w:tr>") + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(xml.find("<w:trPr><w:trHeight w:val=\"300\"/></w:trPr>", second), std::string::npos);
  EXPECT_NE(xml.find("<w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>"), std::string::npos);
  EXPECT_EQ(xml.find("<w:t>a</w:t>"), xml.rfind("<w:t>a</w:t>"));  // the text is not copied
}

// Table XML with rows given as they stand.
std::string RawTable(const std::string& rows) {
  // Unlike Table, this takes the rows as raw XML. Wrappers such as Sdt and CustomXml can then
  // stand between the w:tbl and its w:tr elements.
  return "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>" + rows + "</w:tbl>";
}
std::string Row(const std::string& cells) {
  // Uses the same trHeight as Table, so rows built here render the same way as rows built there.
  return "<w:tr><w:trPr><w:trHeight w:val=\"300\"/></w:trPr>" + cells + "</w:tr>";
}
std::string Sdt(int id, const std::string& content) {
  // A content control holding only an id, wrapped around whatever content it is given: a row, a
  // cell or a paragraph.
  return "<w:sdt><w:sdtPr><w:id w:val=\"" + std::to_string(id) + "\"/></w:sdtPr><w:sdtContent>" +
         content + "</w:sdtContent></w:sdt>";
}
std::string CustomXml(const std::string& content) {
  // A customXml wrapper with the element name "item". RowsAndCellsInContentControls puts a whole
  // row inside it.
  return "<w:customXml w:element=\"item\">" + content + "</w:customXml>";
}
std::string TextCell(const std::string& text) {
  return Cell(Paragraph(TextRun(text)));
}
std::string MergedCell(const char* val, const std::string& text) {
  // val is spliced into the vMerge tag as it stands. Callers pass " w:val=\"restart\"", with its
  // leading space, to start a merge, or "" for a continuing cell. Empty text gives an empty
  // paragraph with no run.
  return "<w:tc><w:tcPr><w:vMerge" + std::string(val) + "/></w:tcPr>" +
         Paragraph(text.empty() ? "" : TextRun(text)) + "</w:tc>";
}

// The table filler's rows typed through the seam.
void FillSection(word::WordConnection& w, const std::string& rowLines, int columns) {
  // The rows are written between "#3" and "#4" lines, each ending in CRLF. The file's first line
  // is read before the file is handed to FillTableSection.
  testing_support::TempFile data("rows.txt", "#3\r\n" + rowLines + "#4\r\n");
  datafile::DataFile file(data.PathString());
  file.ReadDataLine();
  EXPECT_TRUE(layouts::FillTableSection(file, w, Utf8(), {1, columns, 10}));
}

// Each case's document written with the compact rows on and off: the two must agree.
void CheckBothWays(const std::vector<testing_support::RequestCase>& cases) {
  // Each case runs once through Check, and then twice more on fresh copies: once with compact rows
  // left at their default and once with them turned off. The two written XMLs must then be
  // identical byte for byte.
  Check(cases);
  for (const testing_support::RequestCase& c : cases) {
    Opened compact(c.body);
    Opened xml(c.body);
    xml.word.SetCompactRows(false);
    c.requests(compact.word);
    c.requests(xml.word);
    EXPECT_EQ(compact.word.DocumentXml(), xml.word.DocumentXml()) << c.name;
  }
}

TEST(DocxWordTables, RowsAndCellsInContentControlsAreRowsAndCellsOfTheTable) {
  const std::string body =
      RawTable(Row(TextCell("h1") + TextCell("h2") + TextCell("h3")) +
               Sdt(10, Row(TextCell("a") + Sdt(11, TextCell("b")) + TextCell("c"))) +
               CustomXml(Row(TextCell("d") + TextCell("e") + TextCell("f")))) +
      Paragraph(TextRun("after"));
  CheckBothWays({
      {"counted and addressed through the wrappers",
       body,
       [](auto& w) {
         // Three rows are counted although two of them sit inside wrappers. Cell (1,2,2) sits in
         // its own content control and is still column 2 of its row. In the rendering, "sdt" and
         // "xml" mark the wrapped rows and cells.
         EXPECT_EQ(w.TableRowsCount(1), 3);
         w.TableCellSelect(1, 2, 2);
         w.SelectionTypeText(u"B");
         w.TableCellSelect(1, 3, 1);
         w.SelectionTypeText(u"D");
       },
       {"| h1 | h2 | h3 |", "sdt | a | sdt B | c |", "xml | D | e | f |", "after"}},
      {"the filler types into the last row and adds plain rows of every cell after the wrapper",
       body,
       [](auto& w) { FillSection(w, "1;2;3\r\n4;5;6\r\n", 3); },
       {"| h1 | h2 | h3 |", "sdt | a | sdt b | c |", "xml | 1 | 2 | 3 |", "| 4 | 5 | 6 |",
        "after"}},
      {"a row below a wrapped row stands after the wrapper, its cells outside content controls",
       body,
       [](auto& w) {
         w.TableCellSelect(1, 2, 3);
         // Row 2 is wrapped in a content control. The new row is placed after the wrapper, not
         // inside it, and its cells carry no control, so the table now has four rows.
         w.SelectionInsertRowsBelow(1);
         EXPECT_EQ(w.TableRowsCount(1), 4);
         w.TableCellSelect(1, 3, 2);
         w.SelectionTypeText(u"n");
       },
       {"| h1 | h2 | h3 |", "sdt | a | sdt b | c |", "|  | n |  |", "xml | d | e | f |", "after"}},
      {"a row above a wrapped row stands before the wrapper",
       body,
       [](auto& w) {
         w.TableCellSelect(1, 3, 2);
         // Row 3 sits inside the customXml wrapper. The row inserted above it goes before that
         // wrapper rather than into it.
         w.SelectionInsertRows(1);
         w.SelectionCollapse(word::wdCollapseStart);
         w.SelectionTypeText(u"n");
       },
       {"| h1 | h2 | h3 |", "sdt | a | sdt b | c |", "| n |  |  |", "xml | d | e | f |", "after"}},
      {"MoveRight into a wrapped cell and on into a wrapped row",
       body,
       [](auto& w) {
         w.TableCellSelect(1, 2, 1);
         w.SelectionTypeText(u"1");
         // From the end of cell (1,2,1), moving right enters the wrapped cell (1,2,2) at its
         // start, giving "2b". From the end of row 2's last cell, moving right enters row 3 inside
         // its customXml, giving ">d".
         w.SelectionMoveRight(word::wdCharacter, 1);
         w.SelectionTypeText(u"2");
         w.TableCellSelect(1, 2, 3);
         w.SelectionTypeText(u"3");
         w.SelectionMoveRight(word::wdCharacter, 1);
         w.SelectionTypeText(u">");
       },
       {"| h1 | h2 | h3 |", "sdt | 1 | sdt 2b | 3 |", "xml | >d | e | f |", "after"}},
  });
}

TEST(DocxWordTables, TypingIntoACellControlThatShowsItsPlaceholderMakesTheTextItsContent) {
  const std::string control =
      "<w:sdt><w:sdtPr><w:rPr><w:b/></w:rPr><w:id w:val=\"7\"/><w:showingPlcHdr/></w:sdtPr>"
      "<w:sdtContent>" +
      Cell(Paragraph(TextRun("Type here", "<w:rStyle w:val=\"PlaceholderText\"/>"))) +
      "</w:sdtContent></w:sdt>";
  // The control's sdtPr makes its text bold, and the placeholder run carries the PlaceholderText
  // style. Typing "v" drops that run, shows the v in bold and removes showingPlcHdr.
  Opened doc(RawTable(Row(TextCell("a") + control)) + Paragraph(""));
  doc.word.TableCellSelect(1, 1, 2);
  doc.word.SelectionTypeText(u"v");
  EXPECT_EQ(doc.Body(), (Lines{"| a | sdt {b:v} |", ""}));
  EXPECT_EQ(doc.word.DocumentXml().find("showingPlcHdr"), std::string::npos);
}

// A control that shows its placeholder shows the placeholder text, not its content: a value
// put into it ends that state, the placeholder text goes and the value looks like the control's
// own text, as when the value is typed into a cell of such a control.
TEST(DocxWordContentControls, AValuePutIntoAControlThatShowsItsPlaceholderReplacesThePlaceholder) {
  // Builds a control that is showing its placeholder, with italic text, a docPart placeholder and
  // showingPlcHdr set. With block true, the content is wrapped in a paragraph, which makes the
  // control a block-level control.
  const auto control = [](const std::string& content, bool block) {
    const std::string sdtPr =
        "<w:sdtPr><w:rPr><w:i/></w:rPr><w:id w:val=\"7\"/><w:placeholder><w:docPart "
        "w:val=\"DefaultPlaceholder_1\"/></w:placeholder><w:showingPlcHdr/></w:sdtPr>";
    const std::string inner = block ? Paragraph(content) : content;
    return "<w:sdt>" + sdtPr + "<w:sdtContent>" + inner + "</w:sdtContent></w:sdt>";
  };
  const std::string shown = TextRun("Click here", "<w:rStyle w:val=\"PlaceholderText\"/>");
  // A local case type is used instead of Check so that the loop below can also search each case's
  // written XML.
  const struct {
    const char* name;
    std::string body;
    std::function<void(word::WordConnection&)> requests;
    Lines expected;
  } cases[] = {
      {"inserted after a bookmark behind the placeholder text",
       Paragraph(TextRun("Owner: ") +
                 control(shown + BookmarkStart(1, "B") + BookmarkEnd(1), false)),
       [](auto& w) { w.BookmarkRangeInsertAfter(u"B", u"Ivanov"); },
       {"Owner: sdt{{i:Ivanov}}"}},
      {"inserted after a bookmark in front of the placeholder text",
       Paragraph(control(BookmarkStart(1, "B") + BookmarkEnd(1) + shown, false) + TextRun(".")),
       [](auto& w) { w.BookmarkRangeInsertAfter(u"B", u"Ivanov"); },
       {"sdt{{i:Ivanov}}."}},
      {"typed over a bookmark around the placeholder text",
       Paragraph(control(BookmarkStart(1, "B") + shown + BookmarkEnd(1), false)),
       [](auto& w) {
         w.BookmarkSelect(u"B");
         w.SelectionTypeText(u"Ivanov");
       },
       {"sdt{{i:Ivanov}}"}},
      {"a list typed into a control around a paragraph",
       control(shown + BookmarkStart(1, "B") + BookmarkEnd(1), true),
       testing_support::TypeList(u"B", {u"Act", u"Plan"}),
       {"sdt {i:Act}", "sdt {i:Plan}"}},
  };
  // For each case, the rendering must match. showingPlcHdr and the PlaceholderText style must be
  // gone, while the w:placeholder element stays, since the control itself remains.
  for (const auto& c : cases) {
    Opened doc(c.body);
    c.requests(doc.word);
    EXPECT_EQ(doc.Body(), c.expected) << c.name;
    const std::string xml = doc.word.DocumentXml();
    EXPECT_EQ(xml.find("showingPlcHdr"), std::string::npos) << c.name;
    EXPECT_EQ(xml.find("PlaceholderText"), std::string::npos) << c.name;
    EXPECT_NE(xml.find("<w:placeholder>"), std::string::npos) << c.name << ": the control stays";
  }
}

// A checkbox control holds one character, which readers draw as the box: text typed into it ends
// the control, its content standing in its place.
TEST(DocxWordContentControls, TextTypedIntoACheckboxControlEndsTheControl) {
  // The sdt declares the w14 namespace itself, so its w14:checkbox element is bound even in a body
  // built without that declaration.
  const auto checkbox = [](const std::string& content) {
    return "<w:sdt xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"><w:sdtPr>"
           "<w:id w:val=\"5\"/><w14:checkbox><w14:checked w14:val=\"0\"/></w14:checkbox>"
           "</w:sdtPr><w:sdtEndPr/><w:sdtContent>" +
           content + "</w:sdtContent></w:sdt>";
  };
  // The control wraps a whole cell holding the box character. Typing "V" removes the control, and
  // the bare cell stays in the row.
  Opened cell(RawTable(Row(TextCell("a") + checkbox(TextCell("\u2610")))) + Paragraph(""));
  cell.word.TableCellSelect(1, 1, 2);
  cell.word.SelectionTypeText(u"V");
  EXPECT_EQ(cell.Body(), (Lines{"| a | V |", ""}));
  // Here the control sits inside a paragraph, with a bookmark around the box. Typing over the
  // bookmark leaves the plain "V" followed by " done".
  Opened run(Paragraph(checkbox(BookmarkStart(1, "B") + TextRun("\u2610") + BookmarkEnd(1)) +
                       TextRun(" done")));
  run.word.BookmarkSelect(u"B");
  run.word.SelectionTypeText(u"V");
  EXPECT_EQ(run.Body(), (Lines{"V done"}));
  // Neither document may keep the checkbox element or any content control.
  for (Opened* doc : {&cell, &run}) {
    const std::string xml = doc->word.DocumentXml();
    EXPECT_EQ(xml.find("checkbox"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<w:sdt"), std::string::npos) << xml;
  }
  // Nothing typed, nothing ends.
  Opened empty(Paragraph(checkbox(BookmarkStart(1, "B") + BookmarkEnd(1) + TextRun("\u2610"))));
  // Inserting an empty string changes no text, so the checkbox control must still be present.
  empty.word.BookmarkRangeInsertAfter(u"B", u"");
  EXPECT_NE(empty.word.DocumentXml().find("w14:checkbox"), std::string::npos);
}

// A control bound to a document property shows the property in readers, not its content: the
// text typed into it must end the binding to be seen.
TEST(DocxWordTables, TextTypedIntoADataBoundControlEndsTheBinding) {
  // sdtPr with a data binding given by an xpath and a store item id, plus w:text. Typing must
  // remove the binding but keep <w:text/>.
  const std::string binding =
      "<w:sdtPr><w:id w:val=\"7\"/><w:dataBinding w:xpath=\"/ns0:coreProperties[1]/ns1:title[1]\" "
      "w:storeItemID=\"{6C3C8BC8-F283-45AE-878A-BAB7291924A1}\"/><w:text/></w:sdtPr>";
  const std::string cellControl = "<w:sdt>" + binding + "<w:sdtContent>" +
                                  Cell(Paragraph(TextRun("Title"))) + "</w:sdtContent></w:sdt>";
  const std::string runControl = "<w:sdt>" + binding + "<w:sdtContent>" + BookmarkStart(1, "B") +
                                 TextRun("Name") + BookmarkEnd(1) + "</w:sdtContent></w:sdt>";
  Opened cell(RawTable(Row(TextCell("a") + cellControl)) + Paragraph(""));
  cell.word.TableCellSelect(1, 1, 2);
  cell.word.SelectionTypeText(u"v");
  Opened run(Paragraph(runControl + TextRun(" after")));
  run.word.BookmarkRangeInsertAfter(u"B", u"v");
  for (Opened* doc : {&cell, &run}) {
    EXPECT_EQ(doc->word.DocumentXml().find("dataBinding"), std::string::npos);
    EXPECT_NE(doc->word.DocumentXml().find("<w:text/>"), std::string::npos);
  }
  EXPECT_EQ(cell.Body(), (Lines{"| a | sdt v |", ""}));
  const std::string xml = run.word.DocumentXml();
  // The first ">v</w:t>" comes before the first "</w:sdtContent>", so the inserted "v" stays
  // inside the control.
  EXPECT_LT(xml.find(">v</w:t>"), xml.find("</w:sdtContent>")) << "the text stays in the control";
}

TEST(DocxWordTables, AVerticallyMergedCellIsOneCellAndNewRowsNeverContinueIt) {
  // Cell (1,1) starts a vertical merge, and cell (2,1) continues it with no text of its own.
  const std::string body = RawTable(Row(MergedCell(" w:val=\"restart\"", "m") + TextCell("x")) +
                                    Row(MergedCell("", "") + TextCell("y"))) +
                           Paragraph(TextRun("after"));
  CheckBothWays({
      {"a row below the merge's last row is plain, and what is typed there shows",
       body,
       [](auto& w) {
         w.TableCellSelect(1, 2, 2);
         // Two rows are inserted below the merge's last row. Both come out plain, without vMerge,
         // so "n" and "o" show in their own cells.
         w.SelectionInsertRowsBelow(2);
         w.TableCellSelect(1, 3, 1);
         w.SelectionTypeText(u"n");
         w.TableCellSelect(1, 4, 1);
         w.SelectionTypeText(u"o");
       },
       {"| [restart] m | x |", "| [continue]  | y |", "| n |  |", "| o |  |", "after"}},
      {"a row inside the merge is plain too; the part below it starts a merged cell anew",
       body,
       [](auto& w) {
         w.TableCellSelect(1, 2, 2);
         // A plain row is inserted above the continuing row. The old continuation no longer
         // follows its merge, so it is written with vMerge restart.
         w.SelectionInsertRows(1);
         w.SelectionCollapse(word::wdCollapseStart);
         w.SelectionTypeText(u"n");
       },
       {"| [restart] m | x |", "| n |  |", "| [restart]  | y |", "after"}},
  });
  Opened doc(body);
  // Cell (1,2,1) is the continuing part of the merge. Selecting it must throw the collection
  // message with the reason appended. If it does not throw, ADD_FAILURE reports it.
  try {
    doc.word.TableCellSelect(1, 2, 1);
    ADD_FAILURE() << "the merged part was selected";
  } catch (const word::WordError& e) {
    EXPECT_STREQ(e.what(),
                 "The requested member of the collection does not exist. (the cell is part of "
                 "the vertically merged cell above it)");
  }
}

TEST(DocxWordTables, ANewRowHoldsNoRevisionOfTheRowItCopies) {
  // The row carries revision marks at every level, table, row, cell, paragraph and run, with w:id
  // values 1 through 10.
  const std::string tracked =
      "<w:tr><w:tblPrEx><w:tblBorders><w:top w:val=\"single\"/></w:tblBorders>"
      "<w:tblPrExChange w:id=\"1\" w:author=\"a\"><w:tblPrEx/></w:tblPrExChange></w:tblPrEx>"
      "<w:trPr><w:trHeight w:val=\"300\"/><w:del w:id=\"2\" w:author=\"a\"/>"
      "<w:trPrChange w:id=\"3\" w:author=\"a\"><w:trPr/></w:trPrChange></w:trPr>"
      "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/><w:cellIns w:id=\"4\" w:author=\"a\"/>"
      "<w:tcPrChange w:id=\"5\" w:author=\"a\"><w:tcPr/></w:tcPrChange></w:tcPr>"
      "<w:p><w:pPr><w:jc w:val=\"center\"/><w:rPr><w:del w:id=\"6\" w:author=\"a\"/></w:rPr>"
      "<w:pPrChange w:id=\"7\" w:author=\"a\"><w:pPr/></w:pPrChange></w:pPr>"
      "<w:del w:id=\"8\" w:author=\"a\"><w:r><w:rPr><w:b/></w:rPr><w:delText>gone</w:delText>"
      "</w:r></w:del><w:ins w:id=\"9\" w:author=\"a\"><w:r><w:rPr><w:i/>"
      "<w:rPrChange w:id=\"10\" w:author=\"a\"><w:rPr/></w:rPrChange></w:rPr><w:t>kept</w:t>"
      "</w:r></w:ins></w:p></w:tc></w:tr>";
  // Inserts a row below row 1 and types "n" into the new row's first cell.
  const Requests addRow = [](auto& w) {
    w.TableCellSelect(1, 1, 1);
    w.SelectionInsertRowsBelow(1);
    w.TableCellSelect(1, 2, 1);
    w.SelectionTypeText(u"n");
  };
  CheckBothWays({{"a tracked row",
                  RawTable(tracked) + Paragraph(""),
                  addRow,
                  {"| (jc=center,pPrChange) {i,rPrChange:kept} |", "| (jc=center) {i:n} |", ""}}});
  Opened doc(RawTable(tracked) + Paragraph(""));
  addRow(doc.word);
  const std::string xml = doc.word.DocumentXml();
  // Each id attribute appears at most once in the output, so no revision element was copied into
  // the new row.
  for (int id = 1; id <= 10; ++id) {
    const std::string attribute = "w:id=\"" + std::to_string(id) + "\"";
    EXPECT_EQ(xml.find(attribute), xml.rfind(attribute)) << attribute;
  }
  // This finds the first <w:tr> after the first row ends, which is the new row. Its tblPrEx
  // borders and its trHeight must be kept there.
  const size_t newRow = xml.find("<w:tr>", xml.find("</w:tr>"));
  ASSERT_NE(newRow, std::string::npos);
  EXPECT_NE(xml.find("<w:tblBorders><w:top w:val=\"single\"/></w:tblBorders>", newRow),
            std::string::npos);
  EXPECT_NE(xml.find("<w:trHeight w:val=\"300\"/>", newRow), std::string::npos);
}

TEST(DocxWordTables, TheEndOfATableAndTheBodysEnd) {
  std::string table = Table({{Paragraph(TextRun("c"))}});
  // The end mark is placed just before </w:tbl>, at table level after the last row.
  table.insert(table.size() - std::string("</w:tbl>").size(), BookmarkEnd(1));
  const std::string before = Paragraph(BookmarkStart(1, "T") + TextRun("b"));
  // A _GoBack bookmark whose marks carry displacedByCustomXml="next".
  const std::string goBack =
      "<w:bookmarkStart w:name=\"_GoBack\" w:displacedByCustomXml=\"next\" w:id=\"0\"/>"
      "<w:bookmarkEnd w:displacedByCustomXml=\"next\" w:id=\"0\"/>";
  // A column bookmark over the first cell of row 1 (as Word writes one made of Cell(1,1).Range)
  // and one over the second cell of the last row.
  const std::string columnStart =
      "<w:bookmarkStart w:id=\"2\" w:name=\"C\" w:colFirst=\"0\" w:colLast=\"0\"/>";
  // The end of the column bookmark C is placed right after the first </w:tr>, between row 1 and
  // row 2.
  std::string columns = Table({{Paragraph(columnStart + TextRun("a")), Paragraph(TextRun("b"))},
                               {Paragraph(TextRun("c")), Paragraph(TextRun("d"))}});
  columns.insert(columns.find("</w:tr>") + std::string("</w:tr>").size(), BookmarkEnd(2));
  // Here the start of C sits in cell (1,2) with column 1, and its end stands after the last row,
  // before </w:tbl>.
  std::string lastColumn =
      Table({{Paragraph(TextRun("a")),
              Paragraph(TextRun("b") + "<w:bookmarkStart w:id=\"2\" w:name=\"C\" "
                                       "w:colFirst=\"1\" w:colLast=\"1\"/>")}});
  lastColumn.insert(lastColumn.size() - std::string("</w:tbl>").size(), BookmarkEnd(2));
  Check({
      {"a column bookmark ending between rows: the text ends its cell",
       columns + Paragraph(TextRun("next")),
       [](auto& w) { w.BookmarkRangeInsertAfter(u"C", u">"); },
       {"| a> | b |", "| c | d |", "next"}},
      {"a column bookmark ending after the last row: the text ends its cell, not the table",
       lastColumn + Paragraph(TextRun("next")),
       [](auto& w) { w.BookmarkRangeInsertAfter(u"C", u">"); },
       {"| a | b> |", "next"}},
      {"an end after the last row: the text starts the paragraph after the table",
       before + table + Paragraph(TextRun("next")),
       [](auto& w) { w.BookmarkRangeInsertAfter(u"T", u">"); },
       {"b", "| c |", ">next"}},
      {"an end after the last row of a table that ends the body: Word's paragraph after it",
       before + table,
       [](auto& w) { w.BookmarkRangeInsertAfter(u"T", u">"); },
       {"b", "| c |", ">"}},
      {"MoveRight from the last cell of a table that ends the body",
       Table({{Paragraph(TextRun("c"))}}),
       [](auto& w) {
         // The table is the last thing in the body. Moving right from its last cell still lands in
         // a paragraph after it, which renders as the ">" line.
         w.TableCellSelect(1, 1, 1);
         w.SelectionTypeText(u"z");
         w.SelectionMoveRight(word::wdCharacter, 1);
         w.SelectionTypeText(u">");
       },
       {"| z |", ">"}},
      {"a bookmark before a content control at the body's start goes into it",
       goBack + Sdt(5, Paragraph(TextRun("cc"))) + Paragraph(TextRun("x")),
       [](auto& w) { w.BookmarkRangeInsertAfter(u"_GoBack", u"v"); },
       {"sdt vcc", "x"}},
      {"also without Word's note that the content control displaced it",
       BookmarkStart(3, "B") + BookmarkEnd(3) + Sdt(5, Paragraph(TextRun("cc"))),
       [](auto& w) { w.BookmarkRangeInsertAfter(u"B", u"v"); },
       {"sdt vcc"}},
  });
}

TEST(DocxWordRefusals, FailWithWordsOwnMessage) {
  // The two Word messages that the expected texts are built from. Where a refusal gives a reason,
  // it is appended in parentheses.
  const std::string noMember = "The requested member of the collection does not exist.";
  const std::string notInTable =
      "This method or property is not available because some or all of the object does not "
      "refer to a table.";
  struct Refusal {
    const char* name;
    Requests request;
    std::string message;
  };
  // Each request is paired with the exact what() text it must throw. For example, table 0 reports
  // the count "the document has 1 table", just as table 3 does.
  const std::vector<Refusal> refusals = {
      {"missing bookmark in Item", [](auto& w) { w.BookmarkSelect(u"Nope"); },
       noMember + " (the document has no bookmark of that name)"},
      {"insert after a missing bookmark",
       [](auto& w) { w.BookmarkRangeInsertAfter(u"Nope", u"x"); },
       noMember + " (the document has no bookmark of that name)"},
      {"table out of range", [](auto& w) { w.TableRowsCount(3); },
       noMember + " (the document has 1 table)"},
      {"table zero", [](auto& w) { w.TableCellSelect(0, 1, 1); },
       noMember + " (the document has 1 table)"},
      {"row out of range", [](auto& w) { w.TableCellSelect(1, 3, 1); },
       noMember + " (the table has 2 rows)"},
      {"a row with fewer cells than asked (a merged cell is one)",
       [](auto& w) { w.TableCellSelect(1, 2, 3); }, noMember + " (the row has 2 cells)"},
      {"a row request outside a table",
       [](auto& w) {
         w.BookmarkSelect(u"Out");
         w.SelectionInsertRows(1);
       },
       notInTable},
      {"a bookmark start without its end",
       [](auto& w) { w.BookmarkRangeInsertAfter(u"Half", u"x"); },
       "it has a start but no end in the template"},
      {"a control character", [](auto& w) { w.BookmarkRangeInsertAfter(u"Out", u"a\x01"); },
       "the text holds the control character 1, which a Word document cannot hold"},
      {"U+FFFE, which XML does not allow",
       [](auto& w) { w.BookmarkRangeInsertAfter(u"Out", u"a\xFFFE"); },
       "the text holds the character U+FFFE, which a Word document cannot hold"},
      {"U+FFFF typed",
       [](auto& w) {
         w.BookmarkSelect(u"Out");
         w.SelectionTypeText(u"\xFFFF");
       },
       "the text holds the character U+FFFF, which a Word document cannot hold"},
      {"a lone surrogate", [](auto& w) { w.BookmarkRangeInsertAfter(u"Out", u"\xD800x"); },
       "the text holds the lone surrogate U+D800, which a Word document cannot hold"},
      {"a lone surrogate in a text",
       [](auto& w) {
         w.BookmarkSelect(u"Out");
         // The emoji is a complete surrogate pair. Only the trailing 0xD83D stands alone, so that
         // is the code unit the message names.
         w.SelectionTypeText(std::u16string(u"a\U0001F600") + char16_t{0xD83D});
       },
       "the text holds the lone surrogate U+D83D, which a Word document cannot hold"},
      {"a lone surrogate in a name",
       [](auto& w) {
         EXPECT_FALSE(w.BookmarksExists(std::u16string(u"Out") + char16_t{0xDC00}));
         // A lone surrogate in a name is not reported as a bad character. The lookup simply finds
         // no bookmark of that name.
         w.BookmarkSelect(std::u16string(u"O") + char16_t{0xDC00});
       },
       noMember + " (the document has no bookmark of that name)"},
  };
  // A cell spanning two grid columns followed by one more cell. Row 2 then holds two cells where
  // row 1 holds three.
  const std::string merged =
      "<w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr><w:p/></w:tc><w:tc><w:p/></w:tc>";
  // The body holds the Out bookmark, a Half bookmark with a start but no end, and a table of two
  // rows whose row 2 has only two cells.
  const std::string body = Marked("", 1, "Out", "", "") + Paragraph(BookmarkStart(2, "Half")) +
                           "<w:tbl><w:tr>" + Cell(Paragraph("")) + Cell(Paragraph("")) +
                           Cell(Paragraph("")) + "</w:tr><w:tr>" + merged + "</w:tr></w:tbl>";
  // Every refusal runs in a fresh document, so no earlier request can change the state a later one
  // sees.
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    Opened doc(body);
    try {
      r.request(doc.word);
      ADD_FAILURE() << r.name << ": not refused";
    } catch (const word::WordError& e) {
      EXPECT_EQ(e.what(), r.message) << r.name;
    }
  }
  // A DocxWord that was constructed but never given a document refuses even BookmarksExists.
  word::DocxWord closed(Utf8());
  EXPECT_THROW(closed.BookmarksExists(u"x"), word::WordError);
}

TEST(DocxWordTables, ARowWithFewerCellsThanTheSectionNeedsStopsTheFillNamingTheCell) {
  Opened doc(Table({{Paragraph(""), Paragraph("")}}));
  testing_support::TempFile data("rows.txt", "#3\r\na;b;c\r\n#4\r\n");
  datafile::DataFile file(data.PathString());
  file.ReadDataLine();
  try {
    // Given "a;b;c" and three columns but only two cells, a and b are typed before column 3 fails.
    // FillFailure puts the table, row and column in front of the WordError text.
    layouts::FillTableSection(file, doc.word, Utf8(), {1, 3, 10});
    ADD_FAILURE() << "not refused";
  } catch (const layouts::FillFailure& e) {
    EXPECT_STREQ(e.what(),
                 "table 1, row 1, column 3: The requested member of the collection does not exist. "
                 "(the row has 2 cells)");
  }
  EXPECT_EQ(doc.Body(), (Lines{"| a | b |"}));  // what was typed before stays
}

// The object layout's Mp sequence, as it asks Word.
void MpRow(word::WordConnection& w, std::u16string_view v1, std::u16string_view v2,
           std::u16string_view v3) {
  // Mp sits at the end of header cell (1,1,3). EndKey and one move right reach the first cell of
  // the "итого" row, and InsertRows adds a row above it. Collapsing puts the point in the new
  // row's first cell, and each later move right steps to the next cell.
  w.BookmarkSelect(u"Mp");
  w.SelectionEndKey(word::wdLine);
  w.SelectionMoveRight(word::wdCharacter, 1);
  w.SelectionInsertRows(1);
  w.SelectionCollapse(word::wdCollapseStart);
  w.SelectionTypeText(v1);
  w.SelectionMoveRight(word::wdCharacter, 1);
  w.SelectionTypeText(v2);
  w.SelectionMoveRight(word::wdCharacter, 1);
  w.SelectionTypeText(u"M");
  w.SelectionFontSubscript(1);
  w.SelectionTypeText(u"t");
  w.SelectionFontSubscript(0);
  w.SelectionTypeText(u" = ");
  w.SelectionTypeText(v3);
}

TEST(DocxWordMpRow, ComesOutAsANewRowOfTheTableThatHoldsMp) {
  const std::string body =
      Paragraph(TextRun("Объект")) +
      Table(
          {{Paragraph(TextRun("№", "<w:b/>")), Paragraph(TextRun("Площадь", "<w:b/>")),
            Paragraph(TextRun("Погрешность", "<w:b/>") + BookmarkStart(1, "Mp") + BookmarkEnd(1))},
           {Paragraph(TextRun("итого")), Paragraph(""), Paragraph("")}}) +
      Paragraph("");
  // Each expected table shows the new row between the header and "итого". Its third cell holds
  // "M", a subscript "t" and " = " followed by the third value.
  Check({
      {"three values",
       body,
       [](auto& w) { MpRow(w, u"1", u"56,3", u"0,1"); },
       {"Объект", "| {b:№} | {b:Площадь} | {b:Погрешность} |",
        "| 1 | 56,3 | M{vertAlign=subscript:t} = 0,1 |", "| итого |  |  |", ""}},
      {"two values: the label with nothing after it",
       body,
       [](auto& w) { MpRow(w, u"1", u"2", u""); },
       {"Объект", "| {b:№} | {b:Площадь} | {b:Погрешность} |",
        "| 1 | 2 | M{vertAlign=subscript:t} =  |", "| итого |  |  |", ""}},
      // Both marks stand between the body's start and the table: the bookmark lies where the
      // document's text begins, in the first cell, and the new row goes above the first row.
      {"Mp before the first table, no paragraph before it",
       BookmarkStart(1, "Mp") + BookmarkEnd(1) +
           Table({{Paragraph(TextRun("№")), Paragraph(TextRun("S")), Paragraph(TextRun("dS"))},
                  {Paragraph(TextRun("итого")), Paragraph(""), Paragraph("")}}),
       [](auto& w) { MpRow(w, u"1", u"2", u"3"); },
       {"| 1 | 2 | M{vertAlign=subscript:t} = 3 |", "| № | S | dS |", "| итого |  |  |"}},
  });
}

// A table section typed through the seam, with the compact rows on or off.
std::string FillRows(const std::string& rowLines, bool compact, const Requests& after = {}) {
  // A header row of three "h" cells and a template row. The template's first cell is centered, has
  // sz 20 on its paragraph mark and holds an empty bold run. Its second cell is empty, and its
  // third holds an italic "x".
  Opened doc(Table({{Paragraph(TextRun("h")), Paragraph(TextRun("h")), Paragraph(TextRun("h"))},
                    {Paragraph(TextRun("", "<w:b/>"),
                               "<w:jc w:val=\"center\"/><w:rPr><w:sz w:val=\"20\"/></w:rPr>"),
                     Paragraph(""), Paragraph(TextRun("x", "<w:i/>"))}}) +
             Paragraph(TextRun("after")));
  // The mode must be set before the fill, because the fill is what writes the rows.
  doc.word.SetCompactRows(compact);
  FillSection(doc.word, rowLines, 3);
  // Any further requests run after the fill, and the written XML is returned so that the two modes
  // can be compared.
  if (after) after(doc.word);
  return doc.word.DocumentXml();
}

TEST(DocxWordCompactRows, WriteExactlyWhatTheXmlRowsWrite) {
  std::string lines;
  // Tabs, manual line breaks and page breaks too are held compactly.
  const auto breaks = [](int i) {
    // Lines ending in 1 get a tab, lines ending in 2 a vertical tab, and lines ending in 5 a form
    // feed. The other lines get no break character.
    return i % 10 == 1 ? "\t" : i % 10 == 2 ? "\v" : i % 10 == 5 ? "\f" : "";
  };
  for (int i = 0; i < 50; ++i) {
    // Each line has four fields for three columns and carries <, >, & and a quote that both modes
    // must escape alike. For i=3, where i%7 is 3, the third field is empty, so body[4] shows an
    // empty third cell.
    lines += std::to_string(i) + breaks(i) + "; Дом <№" + std::to_string(i) + "> & \"сад\" ;" +
             (i % 7 == 3 ? "" : "z") + ";extra\r\n";
  }
  const std::string xml = FillRows(lines, false);
  EXPECT_EQ(FillRows(lines, true), xml);
  const Lines body = RenderBody(xml);
  // The header, the 50 data rows and "after". The first data line fills the template row itself,
  // so 49 rows are added.
  ASSERT_EQ(body.size(), 1u + 50u + 1u);
  EXPECT_EQ(body[1], "| (jc=center) {sz=20:0} |  Дом <№0> & \"сад\"  | {i:z} |");
  EXPECT_EQ(body[4], "| (jc=center) {sz=20:3} |  Дом <№3> & \"сад\"  |  |");
  EXPECT_EQ(body[50], "| (jc=center) {sz=20:49} |  Дом <№49> & \"сад\"  | {i:z} |");

  // A request that needs the rows as XML turns them into XML first.
  const Requests touch = [](word::WordConnection& w) {
    // Row 30 is a data row. Row 51 is the last of the 50, since row 1 is the header.
    w.TableCellSelect(1, 30, 2);
    w.SelectionTypeText(u"a\r\nb");
    w.SelectionMoveRight(word::wdCharacter, 1);
    w.SelectionTypeText(u"c");
    w.TableCellSelect(1, 51, 1);
    w.SelectionInsertRows(1);
  };
  EXPECT_EQ(FillRows(lines, true, touch), FillRows(lines, false, touch));

  // A paragraph break typed into a compact row is written as typing it into the XML writes it.
  const Requests paragraphs = [](word::WordConnection& w) {
    w.TableCellSelect(1, 30, 2);
    w.SelectionTypeText(u" a\r\nb\tc\r\n");
  };
  EXPECT_EQ(FillRows(lines, true, paragraphs), FillRows(lines, false, paragraphs));

  // Typing outside the compact rows, also with a paragraph break, leaves them compact.
  const Requests elsewhere = [](word::WordConnection& w) {
    w.TableCellSelect(1, 1, 2);
    w.SelectionTypeText(u"head\r\ner");
  };
  EXPECT_EQ(FillRows(lines, true, elsewhere), FillRows(lines, false, elsewhere));

  // A table long enough to be written on several threads, in chunks: paragraph breaks typed
  // into rows of its first and its third chunk come out in their places.
  std::string longLines;
  for (int i = 0; i < 3'000; ++i) longLines += std::to_string(i) + breaks(i) + ";Дом & сад;z\r\n";
  // Both edits must land in their rows in either mode: row 30 in the first chunk and row 2500 in a
  // later one.
  const Requests spread = [](word::WordConnection& w) {
    w.TableCellSelect(1, 30, 2);
    w.SelectionTypeText(u"a\r\nb");
    w.TableCellSelect(1, 2'500, 3);
    w.SelectionTypeText(u"c\r\nd\te");
  };
  EXPECT_EQ(FillRows(longLines, true), FillRows(longLines, false));
  EXPECT_EQ(FillRows(longLines, true, spread), FillRows(longLines, false, spread));
}

}  // namespace

namespace {

// Odd templates and every request in turn: each either works or is refused with a WordError,
// and the document written afterwards is still well-formed XML.
TEST(DocxWordOddTemplates, EveryRequestWorksOrIsRefusedAndTheXmlStaysWellFormed) {
  // A bare cell with no tcPr and a single run.
  const std::string cell = "<w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc>";
  const std::vector<std::pair<const char*, std::string>> bodies = {
      {"a table without rows", "<w:tbl/>" + Marked("", 1, "B", "", "")},
      {"a row without cells", "<w:tbl><w:tr/></w:tbl>" + Marked("", 1, "B", TextRun("b"), "")},
      {"a cell without a paragraph", "<w:tbl><w:tr><w:tc/></w:tr></w:tbl>"},
      {"marks at table level", "<w:tbl>" + BookmarkStart(1, "B") + "<w:tr>" + cell + "</w:tr>" +
                                   BookmarkEnd(1) + "</w:tbl>"},
      {"an end before its start", Paragraph(BookmarkEnd(1) + TextRun("a") + BookmarkStart(1, "B"))},
      {"two bookmarks of one name",
       Marked("", 1, "B", TextRun("1"), "") + Marked("", 2, "b", TextRun("2"), "")},
      {"a bookmark from the body into a cell",
       Paragraph(BookmarkStart(1, "B") + TextRun("a")) + "<w:tbl><w:tr><w:tc>" +
           Paragraph(TextRun("x") + BookmarkEnd(1)) + "</w:tc></w:tr></w:tbl>"},
      {"a nested table", "<w:tbl><w:tr><w:tc><w:tbl><w:tr>" + cell + "</w:tr></w:tbl>" +
                             Marked("", 1, "B", "", "") + "</w:tc></w:tr></w:tbl>"},
      {"a hyperlink around the bookmark",
       Paragraph("<w:hyperlink>" + TextRun("a") + BookmarkStart(1, "B") + TextRun("bc") +
                 "</w:hyperlink>" + TextRun("d") + BookmarkEnd(1))},
      {"no paragraph at all", ""},
      {"marks before the first table",
       BookmarkStart(1, "B") + BookmarkEnd(1) + "<w:tbl><w:tr>" + cell + "</w:tr></w:tbl>"},
      {"marks and no paragraph anywhere",
       BookmarkStart(1, "B") + BookmarkEnd(1) + "<w:tbl><w:tr><w:tc/></w:tr></w:tbl>"},
      {"a content control around a table", "<w:sdt><w:sdtPr/><w:sdtContent><w:tbl><w:tr>" + cell +
                                               cell + "</w:tr></w:tbl></w:sdtContent></w:sdt>" +
                                               Marked("", 1, "B", "", "")},
      {"runs without text", Paragraph("<w:r><w:tab/></w:r><w:r><w:t></w:t></w:r>" +
                                      BookmarkStart(1, "B") + "<w:r/>" + BookmarkEnd(1))},
  };
  // A fixed sequence that mixes every request of the connection, including a move of 5,
  // Collapse(0) and typing text with breaks.
  const std::vector<Requests> requests = {
      [](auto& w) { w.BookmarksExists(u"B"); },
      [](auto& w) { w.BookmarkRangeInsertAfter(u"B", u"x\r\ny"); },
      [](auto& w) { w.BookmarkSelect(u"B"); },
      [](auto& w) { w.SelectionTypeText(u"t\r\n"); },
      [](auto& w) { w.SelectionEndKey(word::wdLine); },
      [](auto& w) { w.SelectionMoveRight(word::wdCharacter, 3); },
      [](auto& w) { w.SelectionInsertRows(1); },
      [](auto& w) { w.SelectionCollapse(word::wdCollapseStart); },
      [](auto& w) { w.SelectionTypeText(u"a\tb"); },
      [](auto& w) { w.SelectionInsertRowsBelow(2); },
      [](auto& w) { w.TableRowsCount(1); },
      [](auto& w) { w.TableCellSelect(1, 1, 1); },
      [](auto& w) { w.SelectionFontSubscript(1); },
      [](auto& w) { w.SelectionTypeText(u"c"); },
      [](auto& w) { w.SelectionInsertRowsBelow(1); },
      [](auto& w) { w.TableCellSelect(1, 2, 1); },
      [](auto& w) { w.SelectionTypeText(u"d"); },
      [](auto& w) { w.SelectionMoveRight(word::wdCharacter, 5); },
      [](auto& w) { w.SelectionTypeText(u"e"); },
      [](auto& w) { w.BookmarkSelect(u"B"); },
      [](auto& w) { w.SelectionInsertRowsBelow(1); },
      [](auto& w) { w.SelectionCollapse(0); },
      [](auto& w) { w.SelectionTypeText(u"f"); },
  };
  // Each template takes the requests from every starting point in turn.
  for (const auto& [name, body] : bodies) {
    // The sequence is rotated so that each request gets its turn as the first one, on a fresh
    // document each time.
    for (size_t first = 0; first < requests.size(); ++first) {
      SCOPED_TRACE(std::string(name) + ", from " + std::to_string(first));
      Opened doc(body);
      for (size_t k = 0; k < requests.size(); ++k) {
        // The index wraps modulo the sequence's size. Starting from 3, for example, the requests
        // run 3, 4, …, 22, 0, 1, 2.
        const size_t i = (first + k) % requests.size();
        try {
          requests[i](doc.word);
        } catch (const word::WordError&) {
          // refused as Word would
        } catch (const std::exception& e) {
          ADD_FAILURE() << name << ", from " << first << ", request " << i << ": " << e.what();
        }
      }
      // The written XML must still be well-formed, which RenderBody checks by parsing it.
      EXPECT_NO_THROW(RenderBody(doc.word.DocumentXml())) << name << ", from " << first;
      if (first == 0) {
        // Only the rotation starting at 0 is also saved, as out.docx next to the opened file.
        const std::string out = (doc.file.Path().parent_path() / "out.docx").string();
        EXPECT_NO_THROW(doc.word.Save(out, true)) << name;
      }
    }
  }
}

}  // namespace

namespace {

// A document.xml saved as UTF-16 (little- or big-endian, with its byte-order mark) is valid XML:
// it is filled and written back as UTF-8, which its declaration then says.
TEST(DocxWordOddTemplates, AUtf16MainPartIsFilled) {
  const std::string utf8Xml = testing_support::ReadParts(
      testing_support::DocxBytes(Marked(TextRun("Дом "), 1, "B", "", "")))["word/document.xml"];
  for (const bool bigEndian : {false, true}) {
    std::string declared = utf8Xml;
    // Replaces the first "UTF-8" in the part, which is the encoding name in its declaration, so
    // the declared encoding matches the bytes.
    declared.replace(declared.find("UTF-8"), 5, "UTF-16");
    // The byte-order mark comes first. Each UTF-16 code unit is then split into two bytes in the
    // chosen order. For example, Д (U+0414) is written as 0x04 0x14 big-endian and 0x14 0x04
    // little-endian.
    std::string utf16 = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : text::Utf8ToUtf16(declared)) {
      const char high = static_cast<char>(c >> 8);
      const char low = static_cast<char>(c & 0xFF);
      utf16 += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    // Takes the parts of an otherwise empty package and swaps in the UTF-16 main part.
    auto parts = testing_support::ReadParts(testing_support::DocxBytes(""));
    parts["word/document.xml"] = utf16;
    testing_support::TempFile file("plan.doc", testing_support::ZipBytes(parts));
    word::DocxWord w(Utf8());
    // DocumentsOpen takes the path as UTF-16.
    w.DocumentsOpen(text::Utf8ToUtf16(file.PathString()));
    w.BookmarkRangeInsertAfter(u"B", u"№ 5");
    const std::string xml = w.DocumentXml();
    EXPECT_EQ(RenderBody(xml), Lines{"Дом № 5"}) << bigEndian;
    // The part is written back in UTF-8, and its declaration must now say so.
    EXPECT_NE(xml.find("encoding=\"UTF-8\""), std::string::npos) << xml.substr(0, 80);
  }
}

}  // namespace
