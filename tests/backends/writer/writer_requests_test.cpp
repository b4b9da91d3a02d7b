// The Writer backend's requests, one by one, on a small template in a real office: each must
// have Word's visible effect where Writer's own differs.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "backends/writer/writer_word.h"
#include "tests/support/filled_document.h"
#include "tests/support/test_support.h"
#include "tests/support/writer_office.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// Two top-level tables, the first with a nested table in a cell (Writer creates the nested one
// first); bookmarks as points, ranges, in bold text, in a cell, and with a Cyrillic name.
constexpr const char* kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
  <style:style style:name="PC" style:family="paragraph"><style:paragraph-properties fo:text-align="center"/></style:style>
  <style:style style:name="C1" style:family="table-cell"><style:table-cell-properties fo:border="0.5pt solid #000000"/></style:style>
  <style:style style:name="C2" style:family="table-cell"><style:table-cell-properties fo:border="1.5pt solid #ff0000" fo:background-color="#ddeeff"/></style:style>
 </office:automatic-styles>
 <office:body><office:text>
  <text:p>Заказчик: <text:span text:style-name="B">ООО<text:bookmark text:name="KadUses"/></text:span></text:p>
  <text:p>Номер: <text:bookmark-start text:name="KadNumber"/>XX<text:bookmark-end text:name="KadNumber"/> конец</text:p>
  <table:table table:name="Outer">
   <table:table-column table:number-columns-repeated="2"/>
   <table:table-row><table:table-cell table:style-name="C1"><text:p>внешняя</text:p></table:table-cell>
    <table:table-cell table:style-name="C1">
     <table:table table:name="Inner"><table:table-column/>
      <table:table-row><table:table-cell><text:p>вложенная</text:p></table:table-cell></table:table-row>
     </table:table>
    </table:table-cell></table:table-row>
  </table:table>
  <text:p>Между</text:p>
  <table:table table:name="Rows">
   <table:table-column table:number-columns-repeated="2"/>
   <table:table-row><table:table-cell table:style-name="C1"><text:p>№</text:p></table:table-cell><table:table-cell table:style-name="C1"><text:p>Имя</text:p></table:table-cell></table:table-row>
   <table:table-row><table:table-cell table:style-name="C2"><text:p text:style-name="PC"><text:span text:style-name="B">x</text:span></text:p></table:table-cell><table:table-cell table:style-name="C2"><text:p text:style-name="PC"><text:span text:style-name="B">y<text:bookmark text:name="Mp"/></text:span></text:p></table:table-cell></table:table-row>
   <table:table-row><table:table-cell table:style-name="C1"><text:p>итого</text:p></table:table-cell><table:table-cell table:style-name="C1"><text:p>—</text:p></table:table-cell></table:table-row>
  </table:table>
  <text:p>Документы: <text:bookmark-start text:name="Docum"/>список<text:bookmark-end text:name="Docum"/></text:p>
  <text:p>Участок: <text:bookmark text:name="Участок"/></text:p>
 </office:text></office:body>
</office:document>
)";

std::string Xml(pugi::xml_node node) {
  std::ostringstream out;
  node.print(out, "", pugi::format_raw);
  return out.str();
}

class WriterRequests : public testing::Test {
 protected:
  void SetUp() override {
    if (!SofficeInstalled()) GTEST_SKIP() << "soffice is not installed";
    office = std::make_unique<WriterOffice>();
    const fs::path flat = folder.Path() / "template.fodt";
    std::ofstream(flat) << kTemplate;
    const auto made = office->LoadHidden(flat);
    WriterOffice::StoreCopy(made, templateFile);
    WriterOffice::Close(made);
    word = std::make_unique<word::WriterWord>(office->Pipe(), nullptr);
    word->Connect();
    word->DocumentsOpen(templateFile.u16string());
  }

  // The open document as a reader sees it, once the backend has let go of it.
  FilledDocument Result() {
    word.reset();
    const fs::path copy = folder.Path() / ("result" + std::to_string(++copies) + ".docx");
    WriterOffice::StoreCopy(office->DocumentOf(templateFile), copy);
    return FilledDocument(copy);
  }

  void ExpectWordError(const std::function<void()>& request, const std::string& message) {
    try {
      request();
      ADD_FAILURE() << "no error, expected: " << message;
    } catch (const word::WordError& e) {
      EXPECT_EQ(e.what(), message);
    }
  }

  TempFolder folder;
  const fs::path templateFile = folder.Path() / "шаблон плана.doc";
  std::unique_ptr<WriterOffice> office;
  std::unique_ptr<word::WriterWord> word;
  int copies = 0;
};

TEST_F(WriterRequests, MatchesBookmarkNamesWithoutRegardToCase) {
  EXPECT_TRUE(word->BookmarksExists(u"KadNumber"));
  EXPECT_TRUE(word->BookmarksExists(u"kadnumber"));
  EXPECT_TRUE(word->BookmarksExists(u"УЧАСТОК"));
  EXPECT_FALSE(word->BookmarksExists(u"KadNumber2"));
  word->BookmarkRangeInsertAfter(u"участок", u"77:01");
  EXPECT_EQ(Result().BookmarkParagraph("Участок"), "Участок: 77:01");
}

TEST_F(WriterRequests, RequestsStayWithTheTemplateWhenTheUserOpensAnotherDocument) {
  word->BookmarkRangeInsertAfter(u"KadUses", u"Первый");
  // The user opens another document in the middle of the fill; the office shows it.
  const fs::path other = folder.Path() / "other.fodt";
  std::ofstream(other) << kTemplate;
  const auto opened = office->LoadInView(other);
  word->BookmarkRangeInsertAfter(u"KadNumber", u"77");
  word->BookmarkSelect(u"Участок");
  word->SelectionTypeText(u"50:21");
  const fs::path otherCopy = folder.Path() / "other.docx";
  WriterOffice::StoreCopy(opened, otherCopy);
  const FilledDocument document = Result();
  EXPECT_EQ(document.BookmarkParagraph("KadUses"), "Заказчик: ОООПервый");
  EXPECT_EQ(document.ParagraphStartingWith("Номер"), "Номер: XX77 конец");
  EXPECT_EQ(document.ParagraphStartingWith("Участок"), "Участок: 50:21");
  const FilledDocument untouched(otherCopy);
  EXPECT_EQ(untouched.ParagraphStartingWith("Номер"), "Номер: XX конец");
  EXPECT_EQ(untouched.ParagraphStartingWith("Участок"), "Участок: ");
}

TEST_F(WriterRequests, InsertAfterLandsAfterTheBookmarkWhichDoesNotGrow) {
  word->BookmarkRangeInsertAfter(u"KadUses", u"Первый");
  word->BookmarkRangeInsertAfter(u"KadUses", u"Второй");
  word->BookmarkRangeInsertAfter(u"KadNumber", u" и\r\nдалее");
  const FilledDocument document = Result();
  // A second insertion lands right after the bookmark again, before the first.
  EXPECT_EQ(document.BookmarkParagraph("KadUses"), "Заказчик: ОООВторойПервый");
  // CR LF is one paragraph break, no line break.
  EXPECT_EQ(document.ParagraphStartingWith("Номер"), "Номер: XX и");
  EXPECT_EQ(document.ParagraphStartingWith("далее"), "далее конец");
  for (const pugi::xml_node& p : document.Paragraphs()) EXPECT_FALSE(p.select_node(".//w:br"));
  // The new text takes the formatting of the text before it.
  const pugi::xpath_node run =
      document.Paragraphs()[0].select_node(".//w:r[w:t[contains(., 'Второй')]]");
  ASSERT_TRUE(run);
  EXPECT_TRUE(run.node().child("w:rPr").child("w:b")) << Xml(run.node());
}

TEST_F(WriterRequests, TypingReplacesTheSelectedBookmarkAndBreaksParagraphs) {
  word->BookmarkSelect(u"KadNumber");
  word->SelectionTypeText(u"77:01:0001");
  word->BookmarkSelect(u"Docum");
  word->SelectionTypeText(u"Выписка");
  word->SelectionTypeText(u"\r\n");
  word->SelectionTypeText(u"План");
  const FilledDocument document = Result();
  EXPECT_EQ(document.ParagraphStartingWith("Номер"), "Номер: 77:01:0001 конец");
  EXPECT_EQ(document.ParagraphStartingWith("Документы"), "Документы: Выписка");
  EXPECT_EQ(document.ParagraphStartingWith("План"), "План");
}

TEST_F(WriterRequests, CountsTopLevelTablesInDocumentOrderAndTypesIntoCells) {
  EXPECT_EQ(word->TableRowsCount(1), 1);
  EXPECT_EQ(word->TableRowsCount(2), 3);
  word->TableCellSelect(2, 3, 2);
  word->SelectionTypeText(u"всего 5");
  word->TableCellSelect(1, 1, 1);
  word->SelectionTypeText(u"");
  const FilledDocument document = Result();
  EXPECT_EQ(document.CellText(2, 3, 2), "всего 5");
  EXPECT_EQ(document.CellText(1, 1, 1), "");
}

TEST_F(WriterRequests, RefusesWhatWordRefusesWithWordsMessages) {
  const std::string noMember = "The requested member of the collection does not exist.";
  ExpectWordError([&] { word->TableRowsCount(3); }, noMember);
  ExpectWordError([&] { word->TableRowsCount(0); }, noMember);
  ExpectWordError([&] { word->TableCellSelect(2, 4, 1); }, noMember);
  ExpectWordError([&] { word->TableCellSelect(2, 1, 3); }, noMember);
  ExpectWordError([&] { word->BookmarkSelect(u"Нет"); }, noMember);
  ExpectWordError([&] { word->BookmarkRangeInsertAfter(u"Нет", u"x"); }, noMember);
  word->BookmarkSelect(u"KadNumber");
  ExpectWordError([&] { word->SelectionInsertRowsBelow(1); },
                  "This method or property is not available because some or all of the object "
                  "does not refer to a table.");
}

// New rows take the selection's row formatting, below and above, at the end or inside.
TEST_F(WriterRequests, NewRowsCopyTheSelectionsRow) {
  word->TableCellSelect(2, 2, 1);
  word->SelectionInsertRowsBelow(1);  // row 3, between the styled row and the total
  word->SelectionTypeText(u"ниже");
  word->TableCellSelect(2, 2, 2);
  word->SelectionInsertRows(1);  // row 2, above the styled row
  word->SelectionTypeText(u"выше");
  EXPECT_EQ(word->TableRowsCount(2), 5);
  word->TableCellSelect(2, 5, 1);
  word->SelectionInsertRowsBelow(1);  // row 6, after the total
  word->SelectionTypeText(u"в конце");
  const FilledDocument document = Result();

  ASSERT_EQ(document.RowCount(2), 6u);
  EXPECT_EQ(document.CellText(2, 2, 1), "выше");
  EXPECT_EQ(document.CellText(2, 3, 1), "x");
  EXPECT_EQ(document.CellText(2, 4, 1), "ниже");
  EXPECT_EQ(document.CellText(2, 5, 1), "итого");
  EXPECT_EQ(document.CellText(2, 6, 1), "в конце");
  // What the eye sees of a cell: its shading and its side borders (Writer's export leaves
  // out a top border that the row above already draws).
  const auto looks = [&](size_t row, size_t column) {
    const pugi::xml_node properties = document.Cell(2, row, column).child("w:tcPr");
    return Xml(properties.child("w:shd")) + Xml(properties.child("w:tcBorders").child("w:left")) +
           Xml(properties.child("w:tcBorders").child("w:right"));
  };
  for (size_t row : {2, 4}) {
    for (size_t column : {1, 2}) {
      EXPECT_EQ(looks(row, column), looks(3, column)) << "row " << row << " column " << column;
    }
    const pugi::xml_node paragraph = document.Cell(2, row, 1).child("w:p");
    EXPECT_STREQ(paragraph.child("w:pPr").child("w:jc").attribute("w:val").value(), "center");
    EXPECT_TRUE(paragraph.select_node(".//w:r/w:rPr/w:b")) << Xml(paragraph);
  }
  EXPECT_EQ(looks(6, 1), looks(5, 1));
  EXPECT_NE(looks(5, 1), looks(3, 1));
}

// The table filler's way through many rows, inside a table and at its end: what the backend
// answers and what lands where, as request by request.
TEST_F(WriterRequests, RowsAddedRowAfterRowTakeTheirTextsInOrder) {
  const std::u16string texts[][2] = {{u"1", u"a"}, {u"2", u"b\r\nc"}, {u"3", u""}, {u"4", u"d"}};
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t row = 2 + i;
    EXPECT_EQ(word->TableRowsCount(2), 3 + i);
    word->TableCellSelect(2, row, 1);
    word->SelectionTypeText(texts[i][0]);
    word->SelectionTypeText(u"-");  // after what was typed, not over it
    word->TableCellSelect(2, row, 2);
    word->SelectionTypeText(texts[i][1]);
    ExpectWordError([&] { word->TableCellSelect(2, row, 3); },
                    "The requested member of the collection does not exist.");
    if (i < 3) word->SelectionInsertRowsBelow(1);
  }
  EXPECT_EQ(word->TableRowsCount(2), 6);
  word->TableCellSelect(2, 6, 2);
  word->SelectionInsertRowsBelow(1);
  word->SelectionTypeText(u"в конце");
  EXPECT_EQ(word->TableRowsCount(2), 7);
  const FilledDocument document = Result();

  ASSERT_EQ(document.RowCount(2), 7u);
  const char* const expected[][2] = {{"1-", "a"}, {"2-", "b\nc"}, {"3-", ""}, {"4-", "d"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(document.CellText(2, 2 + i, 1), expected[i][0]) << "row " << 2 + i;
    EXPECT_EQ(document.CellText(2, 2 + i, 2), expected[i][1]) << "row " << 2 + i;
    // The styled row's centred paragraphs and shading, in every row added below it.
    const pugi::xml_node cell = document.Cell(2, 2 + i, 1);
    EXPECT_STREQ(cell.child("w:p").child("w:pPr").child("w:jc").attribute("w:val").value(),
                 "center")
        << "row " << 2 + i;
    EXPECT_EQ(Xml(cell.child("w:tcPr").child("w:shd")),
              Xml(document.Cell(2, 2, 1).child("w:tcPr").child("w:shd")))
        << "row " << 2 + i;
  }
  EXPECT_EQ(document.CellText(2, 6, 1), "итого");
  EXPECT_EQ(document.CellText(2, 7, 1), "в конце");
}

// The object layout's Mp row, request by request.
TEST_F(WriterRequests, MpRowWithASubscript) {
  word->BookmarkSelect(u"Mp");
  word->SelectionEndKey(word::wdLine);
  word->SelectionMoveRight(word::wdCharacter, 1);  // from the row's last cell into the next row
  word->SelectionInsertRows(1);
  word->SelectionCollapse(word::wdCollapseStart);
  word->SelectionTypeText(u"10");
  word->SelectionMoveRight(word::wdCharacter, 1);
  word->SelectionTypeText(u"20");
  word->SelectionMoveRight(word::wdCharacter, 1);  // past the end of the row's last cell
  word->SelectionTypeText(u"M");
  word->SelectionFontSubscript(1);
  word->SelectionTypeText(u"t");
  word->SelectionFontSubscript(0);
  word->SelectionTypeText(u" = ");
  word->SelectionTypeText(u"0,10");
  const FilledDocument document = Result();

  ASSERT_EQ(document.RowCount(2), 4u);
  EXPECT_EQ(document.CellText(2, 2, 2), "y");
  EXPECT_EQ(document.CellText(2, 3, 1), "10");
  EXPECT_EQ(document.CellText(2, 3, 2), "20");
  EXPECT_EQ(document.CellText(2, 4, 1), "Mt = 0,10итого");
  std::string subscript;
  for (const pugi::xpath_node& run : document.Cell(2, 4, 1).select_nodes(".//w:r")) {
    if (std::string_view(
            run.node().child("w:rPr").child("w:vertAlign").attribute("w:val").value()) ==
        "subscript") {
      subscript += Text(run.node());
    }
  }
  EXPECT_EQ(subscript, "t");
}

// The views are locked while the backend fills, and unlocked when it lets go.
TEST_F(WriterRequests, LocksTheViewsDuringTheFillOnly) {
  word->BookmarkRangeInsertAfter(u"KadUses", u"x");
  EXPECT_TRUE(WriterOffice::ViewsLocked(office->DocumentOf(templateFile)));
  word.reset();
  EXPECT_FALSE(WriterOffice::ViewsLocked(office->DocumentOf(templateFile)));
  EXPECT_TRUE(WriterOffice::IsModified(office->DocumentOf(templateFile)));
}

}  // namespace
}  // namespace testing_support
