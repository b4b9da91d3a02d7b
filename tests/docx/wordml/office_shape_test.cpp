// The copy of a filled document shaped for LibreOffice's layout: long tables cut into pieces,
// and the pages of the copy those of the document.
#include "docx/wordml/office_shape.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "docx/office_copy.h"
#include "docx/package/package_error.h"
#include "tests/support/docx_fixture.h"
#include "tests/support/office_convert.h"
#include "tests/support/pdf_pages.h"
#include "tests/support/process_run.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Paragraph;
using testing_support::TextRun;

constexpr const char* kBorders =
    "<w:tblBorders><w:top w:val=\"single\" w:sz=\"12\" w:space=\"0\" w:color=\"000000\"/>"
    "<w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
    "<w:bottom w:val=\"single\" w:sz=\"12\" w:space=\"0\" w:color=\"000000\"/>"
    "<w:right w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
    "<w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
    "<w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/></w:tblBorders>";

// A table style that draws every line and shades its first row and its last row.
constexpr const char* kStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:docDefaults><w:rPrDefault><w:rPr><w:lang w:val="ru-RU"/></w:rPr></w:rPrDefault>)"
    R"(</w:docDefaults>)"
    R"(<w:style w:type="table" w:styleId="Lined"><w:name w:val="Lined"/><w:tblPr>)"
    R"(<w:tblBorders><w:top w:val="double" w:sz="4" w:space="0" w:color="000000"/>)"
    R"(<w:left w:val="single" w:sz="4" w:space="0" w:color="000000"/>)"
    R"(<w:bottom w:val="double" w:sz="4" w:space="0" w:color="000000"/>)"
    R"(<w:right w:val="single" w:sz="4" w:space="0" w:color="000000"/>)"
    R"(<w:insideH w:val="single" w:sz="4" w:space="0" w:color="000000"/>)"
    R"(<w:insideV w:val="single" w:sz="4" w:space="0" w:color="000000"/></w:tblBorders></w:tblPr>)"
    R"(</w:style>)"
    R"(<w:style w:type="table" w:styleId="Headed"><w:name w:val="Headed"/>)"
    R"(<w:basedOn w:val="Lined"/>)"
    R"(<w:tblStylePr w:type="firstRow"><w:rPr><w:b/></w:rPr><w:tcPr>)"
    R"(<w:shd w:val="clear" w:color="auto" w:fill="808080"/></w:tcPr></w:tblStylePr>)"
    R"(<w:tblStylePr w:type="lastRow"><w:tcPr>)"
    R"(<w:shd w:val="clear" w:color="auto" w:fill="404040"/></w:tcPr></w:tblStylePr>)"
    R"(</w:style>)"
    R"(<w:style w:type="table" w:styleId="Banded"><w:name w:val="Banded"/>)"
    R"(<w:tblStylePr w:type="band1Horz"><w:tcPr>)"
    R"(<w:shd w:val="clear" w:color="auto" w:fill="C0C0C0"/></w:tcPr></w:tblStylePr>)"
    R"(</w:style></w:styles>)";

std::string Cell(const std::string& content, const std::string& tcPr = "") {
  return "<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/>" + tcPr + "</w:tcPr>" + content +
         "</w:tc>";
}

// A table of three columns and rows rows: row r holds "r.1" to "r.3"; every seventh row's last
// cell has two lines. merged(r) gives the first cell's vertical merge ("" for none).
template <typename Merge>
std::string Table(const std::string& tblPr, int rows, Merge merged, const std::string& trPr = "") {
  std::string xml = "<w:tbl><w:tblPr>" + tblPr +
                    "<w:tblW w:w=\"9000\" w:type=\"dxa\"/><w:tblLayout w:type=\"fixed\"/>"
                    "</w:tblPr><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/>"
                    "<w:gridCol w:w=\"3000\"/></w:tblGrid>";
  for (int r = 1; r <= rows; ++r) {
    const std::string n = std::to_string(r);
    const std::string merge = merged(r);
    xml += "<w:tr>" + (r == 1 ? trPr : std::string()) +
           Cell(Paragraph(merge == "continue" ? "" : TextRun(n + ".1")),
                merge.empty() ? "" : "<w:vMerge w:val=\"" + merge + "\"/>") +
           Cell(Paragraph(TextRun(n + ".2"))) +
           Cell(Paragraph(TextRun(n + ".3")) + (r % 7 == 0 ? Paragraph(TextRun("+")) : "")) +
           "</w:tr>";
  }
  return xml + "</w:tbl>";
}

std::string Table(const std::string& tblPr, int rows) {
  return Table(tblPr, rows, [](int) { return std::string(); });
}

// A table whose cells draw their lines below themselves, as Word often writes borders.
std::string CellBorderTable(int rows) {
  std::string xml = Table(kBorders, rows);
  const std::string tcPr = "<w:tcPr>";
  const std::string lines =
      "<w:tcPr><w:tcBorders><w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" "
      "w:color=\"000000\"/></w:tcBorders>";
  for (size_t at = xml.find(tcPr); at != std::string::npos; at = xml.find(tcPr, at + 1)) {
    xml.replace(at, tcPr.size(), lines);
  }
  return xml;
}

// The first cell of every group of nine rows merged down the group.
std::string MergedInNines(int r) {
  return (r - 1) % 9 == 0 ? "restart" : "continue";
}

std::string DocumentXml(const std::string& body) {
  return testing_support::ReadParts(testing_support::DocxBytes(body)).at("word/document.xml");
}

// The texts of the first cells of a table's rows, and the tables' count, as they read.
struct Tables {
  std::vector<std::vector<std::string>> firstCells;
  std::vector<pugi::xml_node> tblPr;
  std::vector<std::string> between;  // what stands before each table after the first
  pugi::xml_document dom;
};

void ReadTables(const std::string& xml, Tables& out) {
  ASSERT_TRUE(out.dom.load_string(xml.c_str()));
  for (pugi::xml_node node : out.dom.document_element().child("w:body").children()) {
    if (std::string_view(node.name()) != "w:tbl") continue;
    std::vector<std::string> cells;
    for (pugi::xml_node tr : node.children("w:tr")) {
      cells.push_back(tr.child("w:tc").child("w:p").child("w:r").child_value("w:t"));
    }
    out.firstCells.push_back(cells);
    out.tblPr.push_back(node.child("w:tblPr"));
    out.between.push_back(node.previous_sibling().child("w:pPr").child("w:rPr").child("w:vanish")
                              ? "hidden"
                              : node.previous_sibling().name());
  }
}

TEST(OfficeShape, CutsALongTableIntoPiecesThatHoldEveryRowInOrder) {
  const std::string xml = DocumentXml(Paragraph(TextRun("before")) + Table(kBorders, 100) +
                                      Paragraph(TextRun("after")));
  docx::OfficeShapeReport report;
  const std::string shaped = docx::ShapeForOffice(xml, "", {.rowsPerPiece = 30}, &report);
  EXPECT_EQ(report.tablesCut, 1u);
  EXPECT_EQ(report.pieces, 4u);
  Tables tables;
  ReadTables(shaped, tables);
  ASSERT_EQ(tables.firstCells.size(), 4u);
  std::vector<std::string> all;
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(tables.firstCells[i].size(), i < 3 ? 30u : 10u) << "piece " << i;
    all.insert(all.end(), tables.firstCells[i].begin(), tables.firstCells[i].end());
    if (i > 0) {
      EXPECT_EQ(tables.between[i], "hidden") << "piece " << i;
    }
    const pugi::xml_node borders = tables.tblPr[i].child("w:tblBorders");
    // The first piece keeps the table's top line, the last its bottom line; between pieces the
    // line between the rows stands once.
    EXPECT_STREQ(borders.child("w:top").attribute("w:sz").value(), i == 0 ? "12" : "");
    EXPECT_STREQ(borders.child("w:top").attribute("w:val").value(), i == 0 ? "single" : "nil");
    EXPECT_STREQ(borders.child("w:bottom").attribute("w:sz").value(), i == 3 ? "12" : "4");
    EXPECT_STREQ(tables.tblPr[i].next_sibling().name(), "w:tblGrid");
    EXPECT_EQ(std::distance(tables.tblPr[i].next_sibling().children().begin(),
                            tables.tblPr[i].next_sibling().children().end()),
              3);
  }
  for (size_t r = 0; r < all.size(); ++r) EXPECT_EQ(all[r], std::to_string(r + 1) + ".1");
}

TEST(OfficeShape, CutsNeverInsideAVerticalMerge) {
  const std::string xml = DocumentXml(Table(kBorders, 60, MergedInNines));
  const std::string shaped = docx::ShapeForOffice(xml, "", {.rowsPerPiece = 20});
  Tables tables;
  ReadTables(shaped, tables);
  // Cuts wanted before rows 21 and 41 move on to the next group's first row, 28 and 55.
  ASSERT_EQ(tables.firstCells.size(), 3u);
  EXPECT_EQ(tables.firstCells[0].size(), 27u);
  EXPECT_EQ(tables.firstCells[1].size(), 27u);
  EXPECT_EQ(tables.firstCells[2].size(), 6u);
}

TEST(OfficeShape, LeavesWholeTheTablesThatACutWouldChange) {
  const struct {
    std::string name;
    std::string table;
    std::string reason;
  } cases[] = {
      {"short", Table(kBorders, 20), ""},
      {"floating",
       Table("<w:tblpPr w:vertAnchor=\"text\" w:horzAnchor=\"margin\" w:tblpY=\"200\"/>", 50),
       "table 1: floating"},
      {"space between cells", Table("<w:tblCellSpacing w:w=\"20\" w:type=\"dxa\"/>", 50),
       "table 1: space between cells"},
      {"banded", Table("<w:tblStyle w:val=\"Banded\"/><w:tblLook w:val=\"0020\"/>", 50),
       "table 1: banded rows"},
      {"heading rows",
       Table(
           kBorders, 50, [](int) { return std::string(); }, "<w:trPr><w:tblHeader/></w:trPr>"),
       "table 1: heading rows repeated on every page"},
      {"lines of its cells' own", CellBorderTable(50), "table 1: no row to cut before"},
      {"merged throughout",
       Table(kBorders, 50, [](int r) { return std::string(r == 1 ? "restart" : "continue"); }),
       "table 1: no row to cut before"},
  };
  for (const auto& c : cases) {
    docx::OfficeShapeReport report;
    EXPECT_EQ(docx::ShapeForOffice(DocumentXml(c.table), kStyles, {.rowsPerPiece = 20}, &report),
              "")
        << c.name;
    EXPECT_EQ(report.leftWhole,
              c.reason.empty() ? std::vector<std::string>() : std::vector<std::string>{c.reason})
        << c.name;
    // The whole table's XML, for the time LibreOffice is given.
    EXPECT_EQ(report.wholeTableBytes > 0, !c.reason.empty()) << c.name;
  }
}

TEST(OfficeShape, NestedTablesAreNotCut) {
  const std::string nested = Table(kBorders, 50);
  const std::string xml = DocumentXml(
      "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"9000\"/>"
      "</w:tblGrid><w:tr>" +
      Cell(nested + Paragraph("")) + "</w:tr></w:tbl>");
  EXPECT_EQ(docx::ShapeForOffice(xml, "", {.rowsPerPiece = 20}), "");
}

TEST(OfficeShape, FirstAndLastRowFormatsStayOnTheTablesOwnRows) {
  const struct {
    std::string look;
    std::vector<std::string> firstRow;  // each piece's w:firstRow, as it reads
    std::vector<std::string> lastRow;
    std::vector<std::string> val;
  } cases[] = {
      {"<w:tblLook w:val=\"0060\"/>", {"", "0", "0"}, {"0", "0", ""}, {"0020", "0000", "0040"}},
      {"<w:tblLook w:firstRow=\"1\" w:lastRow=\"0\" w:noVBand=\"1\"/>",
       {"1", "0", "0"},
       {"0", "0", "0"},
       {"", "", ""}},
  };
  for (const auto& c : cases) {
    const std::string xml = DocumentXml(Table("<w:tblStyle w:val=\"Headed\"/>" + c.look, 50));
    Tables tables;
    ReadTables(docx::ShapeForOffice(xml, kStyles, {.rowsPerPiece = 20}), tables);
    ASSERT_EQ(tables.tblPr.size(), 3u) << c.look;
    for (size_t i = 0; i < 3; ++i) {
      const pugi::xml_node look = tables.tblPr[i].child("w:tblLook");
      EXPECT_STREQ(look.attribute("w:firstRow").value(), c.firstRow[i].c_str()) << c.look << i;
      EXPECT_STREQ(look.attribute("w:lastRow").value(), c.lastRow[i].c_str()) << c.look << i;
      EXPECT_STREQ(look.attribute("w:val").value(), c.val[i].c_str()) << c.look << i;
      EXPECT_TRUE(look.attribute("w:noVBand") || c.val[i] != "") << c.look << i;
    }
  }
}

// The house template's tables repeat their heading rows on every page: a cut would show a
// heading where the document's pages have none, so the copy keeps each of them whole.
TEST(OfficeShape, TheHouseTablesWithRepeatedHeadingsStayWhole) {
  const auto parts = testing_support::ReadParts(
      testing_support::ReadFileBytes(fs::path(FILL_EXAMPLES_DIR) / "house" / "house.doc"));
  docx::OfficeShapeReport report;
  EXPECT_EQ(docx::ShapeForOffice(parts.at("word/document.xml"), parts.at("word/styles.xml"),
                                 {.rowsPerPiece = 1}, &report),
            "");
  EXPECT_EQ(report.tablesCut, 0u);
  EXPECT_THAT(report.leftWhole, testing::Contains("table 2: heading rows repeated on every page"));
}

TEST(OfficeShape, RefusesADocumentThatIsNotWellFormed) {
  EXPECT_THROW(docx::ShapeForOffice("<w:document><w:body>", "", {}), docx::PackageError);
}

// The package of the body with the test's styles.
std::string Package(const std::string& body) {
  auto parts = testing_support::ReadParts(testing_support::DocxBytes(body));
  parts["word/styles.xml"] = kStyles;
  return testing_support::ZipBytes(parts);
}

TEST(OfficeCopy, IsThePackageWithItsMainPartShapedOrThePackageItself) {
  const std::string document =
      Package(Table("<w:tblStyle w:val=\"Headed\"/><w:tblLook w:val=\"0060\"/>", 100));
  docx::OfficeShapeReport report;
  const std::string copy = docx::OfficeCopyOf(document, "plan.docx", {.rowsPerPiece = 30}, &report);
  EXPECT_EQ(report.pieces, 4u);
  const auto original = testing_support::ReadParts(document);
  const auto parts = testing_support::ReadParts(copy);
  ASSERT_EQ(parts.size(), original.size());
  for (const auto& [name, bytes] : original) {
    // The styles were read: the later pieces turn the first-row format off.
    EXPECT_EQ(parts.at(name), name != "word/document.xml"
                                  ? bytes
                                  : docx::ShapeForOffice(bytes, kStyles, {.rowsPerPiece = 30}))
        << name;
  }
  EXPECT_NE(parts.at("word/document.xml").find("w:firstRow=\"0\""), std::string::npos);
  const std::string shortOne = Package(Table(kBorders, 30));
  EXPECT_EQ(docx::OfficeCopyOf(shortOne, "plan.docx", {.rowsPerPiece = 30}), shortOne);
}

std::vector<testing_support::PagePicture> PdfPagesOf(const std::string& package,
                                                     const std::string& name) {
  const testing_support::TempFolder folder;
  const fs::path docx = folder.Path() / (name + ".docx");
  testing_support::WriteFileBytes(docx, package);
  const fs::path pdf =
      testing_support::ConvertWithLibreOffice(docx, "pdf:writer_pdf_Export", ".pdf", folder.Path());
  return testing_support::RenderPages(pdf, 50);
}

// One document with a table of each kind, short pieces so that cuts fall mid-page and at page
// breaks: LibreOffice lays out the shaped copy page for page as the document.
TEST(OfficeShape, TheCopyHasTheDocumentsPages) {
  if (!testing_support::OnPath("soffice")) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  if (!testing_support::OnPath("pdftoppm")) GTEST_SKIP() << "pdftoppm (poppler) is not installed";
  const std::string body =
      Paragraph(TextRun("Lines of their own")) + Table(kBorders, 230) +
      Paragraph(TextRun("Merged down")) + Table(kBorders, 120, MergedInNines) +
      Paragraph(TextRun("Floating")) +
      Table("<w:tblpPr w:vertAnchor=\"text\" w:horzAnchor=\"margin\" w:tblpY=\"200\"/>" +
                std::string(kBorders),
            45) +
      Paragraph(TextRun("Short")) + Table(kBorders, 25) + Paragraph(TextRun("First row styled")) +
      Table("<w:tblStyle w:val=\"Headed\"/><w:tblLook w:val=\"0060\"/>", 130) +
      Paragraph(TextRun("End"));
  const std::string document = Package(body);
  docx::OfficeShapeReport report;
  const std::string copy = docx::OfficeCopyOf(document, "plan.docx", {.rowsPerPiece = 40}, &report);
  ASSERT_EQ(report.tablesCut, 3u);
  ASSERT_EQ(report.leftWhole, std::vector<std::string>{"table 3: floating"});
  const auto expected = PdfPagesOf(document, "document");
  ASSERT_GE(expected.size(), 8u);
  EXPECT_EQ(testing_support::PageDifference(expected, PdfPagesOf(copy, "copy")), "");
}

// A cut before every row, so that cuts fall at every page break too: there a piece that ends a
// page leaves the next whole on the next page. The table draws no line between its rows: where
// a cut meets a page break, the pieces cannot draw both the line below the page's last row and
// the line above the next page's first row, as the table does.
TEST(OfficeShape, TheCopyHasTheDocumentsPagesWhereCutsMeetPageBreaks) {
  if (!testing_support::OnPath("soffice")) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  if (!testing_support::OnPath("pdftoppm")) GTEST_SKIP() << "pdftoppm (poppler) is not installed";
  const std::string document = Package(
      Paragraph(TextRun("Columns")) +
      Table("<w:tblBorders><w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
            "<w:right w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
            "<w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>"
            "</w:tblBorders>",
            110) +
      Paragraph(TextRun("End")));
  docx::OfficeShapeReport report;
  const std::string copy = docx::OfficeCopyOf(document, "plan.docx", {.rowsPerPiece = 1}, &report);
  ASSERT_EQ(report.pieces, 110u);
  const auto expected = PdfPagesOf(document, "document");
  ASSERT_GE(expected.size(), 2u);
  EXPECT_EQ(testing_support::PageDifference(expected, PdfPagesOf(copy, "copy")), "");
}

}  // namespace
