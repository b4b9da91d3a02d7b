// The embedded engine behind the Word seam: each request's effect, checked on the XML written.
#include "word/docx_word.h"

#include <gtest/gtest.h>

#include "datafile/data_file.h"
#include "layouts/object/object_layout.h"
#include "tests/docx_fixture.h"
#include "tests/test_support.h"

namespace {

using testing_support::BookmarkEnd;
using testing_support::BookmarkStart;
using testing_support::Paragraph;
using testing_support::RenderBody;
using testing_support::TextRun;

// The code page is a function-local static, built on first use and kept for the whole run, so
// every engine the tests open is given the same object.
const word::CodePage& Utf8() {
  static const word::CodePage codePage("UTF-8");
  return codePage;
}

// A template on disk, opened in the engine.
struct Opened {
  // Writes the body as a DOCX package to a temporary file named plan.doc, connects the engine,
  // then opens that file through its path converted to UTF-16.
  explicit Opened(const std::string& body)
      : file("plan.doc", testing_support::DocxBytes(body)), word(Utf8()) {
    word.Connect();
    word.DocumentsOpen(word::Utf8ToUtf16(file.PathString()));
  }
  // Renders the document XML as the engine now holds it, one string per paragraph or table row;
  // marks is handed to RenderBody unchanged.
  std::vector<std::string> Body(bool marks = false) const {
    return RenderBody(word.DocumentXml(), marks);
  }

  // Declared before word, so the file is made first and removed only after the engine is
  // destroyed.
  testing_support::TempFile file;
  word::DocxWord word;
};

// Cells must already be paragraph XML; every row is 300 twips high and every cell 2000 twips wide,
// under a single top border.
std::string Table(const std::vector<std::vector<std::string>>& rows) {
  std::string out =
      "<w:tbl><w:tblPr><w:tblBorders><w:top w:val=\"single\"/></w:tblBorders></w:tblPr>";
  for (const auto& row : rows) {
    out += "<w:tr><w:trPr><w:trHeight w:val=\"300\"/></w:trPr>";
    for (const auto& cell : row)
      out += "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" + cell + "</w:tc>";
    out += "</w:tr>";
  }
  return out + "</w:tbl>";
}

// The header's third cell carries bookmark Mp; ending its line and moving right one character
// lands in the next row, and the inserted row goes above it, between the header and the итого row.
TEST(DocxWordMpRow, ComesOutAsANewRowOfTheTableThatHoldsMp) {
  Opened doc(Paragraph(TextRun("Объект")) +
             Table({{Paragraph(TextRun("№", "<w:b/>")), Paragraph(TextRun("Площадь", "<w:b/>")),
                     Paragraph(TextRun("Погрешность", "<w:b/>") + BookmarkStart(1, "Mp") +
                               BookmarkEnd(1))},
                    {Paragraph(TextRun("итого")), Paragraph(""), Paragraph("")}}) +
             Paragraph(""));
  word::WordConnection& w = doc.word;
  w.BookmarkSelect(u"Mp");
  w.SelectionEndKey(word::wdLine);
  w.SelectionMoveRight(word::wdCharacter, 1);
  w.SelectionInsertRows(1);
  // Collapsing to the start puts the caret in the new row's first cell; each later move right
  // steps one cell on.
  w.SelectionCollapse(word::wdCollapseStart);
  w.SelectionTypeText(u"1");
  w.SelectionMoveRight(word::wdCharacter, 1);
  w.SelectionTypeText(u"56,3");
  w.SelectionMoveRight(word::wdCharacter, 1);
  w.SelectionTypeText(u"M");
  // Subscript is switched on for the t alone and off again, so " = 0,1" comes out in normal
  // position.
  w.SelectionFontSubscript(1);
  w.SelectionTypeText(u"t");
  w.SelectionFontSubscript(0);
  w.SelectionTypeText(u" = ");
  w.SelectionTypeText(u"0,1");
  EXPECT_EQ(doc.Body(), (std::vector<std::string>{
                            "Объект",
                            "| {b:№} | {b:Площадь} | {b:Погрешность} |",
                            "| 1 | 56,3 | M{vertAlign=subscript:t} = 0,1 |",
                            "| итого |  |  |",
                            "",
                        }));
}

}  // namespace
