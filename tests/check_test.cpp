// --check: the fill against the template's read-only view reports what would not land, writes
// nothing, and ends with whether every value would find its place.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "app/exit_status.h"
#include "layouts/flat/flat_layout.h"
#include "layouts/house/house_layout.h"
#include "layouts/object/object_layout.h"
#include "tests/support/docx_fixture.h"
#include "tests/support/front_run.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BookmarkEnd;
using testing_support::BookmarkStart;
using testing_support::Cp1251;
using testing_support::FrontRun;
using testing_support::Paragraph;
using testing_support::RunFront;
using testing_support::TextRun;

// True here, as for flatfill: Pair reads program.readsOptionFlag and then passes "1" after the
// data path; objectfill gets no flag.
const app::Program kHouseFill{"housefill", &layouts::house::FillHouseDocument, true};
const app::Program kFlatFill{"flatfill", &layouts::flat::FillFlatDocument, true};
const app::Program kObjectFill{"objectfill", &layouts::object::FillObjectDocument, false};

// The lines of a data file, as its bytes have them.
std::vector<std::string> FileLines(const std::string& path) {
  // Splits at each LF and drops one CR before it, so CRLF and LF files give the same lines; bytes
  // after the last LF are not returned, and an empty file gives no lines.
  const std::string bytes = testing_support::ReadFileBytes(path);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The lines of the house data file of the tests (Windows-1251).
std::vector<std::string> HouseLines() {
  return FileLines(std::string(FILL_TEST_DATA_DIR) + "/house.txt");
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string bytes;
  // Every line, the last one included, ends in CRLF, so Joined(FileLines(path)) rebuilds a CRLF
  // file byte for byte; an empty vector gives an empty file.
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// The bookmarks Date1, Date2 and ViewWork, and tables 1 to 3 whose single rows have 2, 4 and
// 9 cells: section #3 types 6 columns into table 2, and tables 4 and 6 are not there.
std::string GappyHouseTemplate() {
  std::string body;
  // Ids count from 1, so each BookmarkStart is paired with the BookmarkEnd of the same id: Date1
  // is 1, Date2 is 2 and ViewWork is 3.
  int id = 1;
  for (const char* name : {"Date1", "Date2", "ViewWork"}) {
    body += Paragraph(TextRun(name) + BookmarkStart(id, name) + BookmarkEnd(id));
    ++id;
  }
  // These give tables 1, 2 and 3 in this order; with six columns typed into table 2's four cells,
  // columns 5 and 6 find no cell.
  for (int cells : {2, 4, 9}) {
    body += "<w:tbl><w:tr>";
    for (int c = 0; c < cells; ++c) body += "<w:tc><w:p/></w:tc>";
    body += "</w:tr></w:tbl><w:p/>";
  }
  return testing_support::DocxBytes(body);
}

struct Folder {
  // The data is always house.txt; house.doc is written beside it only when templateBytes is
  // non-empty, which is how the missing-template case is built.
  Folder(const std::vector<std::string>& lines, const std::string& templateBytes)
      : data("house.txt", Joined(lines)), templateBytes(templateBytes) {
    if (!templateBytes.empty()) testing_support::WriteFileBytes(Path("house.doc"), templateBytes);
  }
  fs::path Path(const std::string& name) const { return data.Path().parent_path() / name; }
  // Runs housefill's front end as if from the command line, with --check and the data path; the
  // tests expect it to look for house.doc beside the data file.
  FrontRun Check() const { return RunFront(kHouseFill, {"--check", data.PathString()}); }
  // Nothing beside the data file and the template, which is as it was.
  void ExpectNothingWritten() const {
    // Counts every entry in the data file's folder: 1 without a template, 2 with one, so any file
    // the check created there would change the count.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(data.Path().parent_path())) {
      (void)entry;
      ++files;
    }
    EXPECT_EQ(files, templateBytes.empty() ? 1u : 2u);
    if (!templateBytes.empty()) {
      // The template must also keep its exact bytes, so that opening it for the check cannot have
      // altered it.
      EXPECT_EQ(testing_support::ReadFileBytes(Path("house.doc")), templateBytes);
    }
  }
  testing_support::TempFile data;
  std::string templateBytes;
};

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t count = 0;
  // The search restarts one past each hit, so overlapping matches count: "aa" in "aaa" gives 2.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST(Check, ReportsMissingBookmarksTablesCellsAndDroppedPieces) {
  std::vector<std::string> lines = HouseLines();
  const auto section3 = std::find(lines.begin(), lines.end(), "#3");
  ASSERT_NE(section3, lines.end());
  const long rowLine = section3 - lines.begin() + 2;
  *(section3 + 1) = "1;2;3;4;5;6;7;8";
  // A second six-piece row meets the same missing cells, so that the test can check that each gap
  // is reported once.
  lines.insert(section3 + 2, "a;b;c;d;e;f");
  const Folder folder(lines, GappyHouseTemplate());

  const FrontRun run = folder.Check();
  EXPECT_EQ(run.status, app::kExitCheckFound) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string at = "line " + std::to_string(rowLine) + ": ";
  for (const std::string& expected : {
           std::string("line 4: the template has no bookmark \"KadUses\" for \""),
           at + "table 2, row 1, column 5 is beyond the cells of its row\n",
           at + "table 2, row 1, column 6 is beyond the cells of its row\n",
           at + "the row pieces beyond the columns of table 2 would be dropped: \"7;8\"\n",
           std::string("the template has no table 4\n"),
           std::string("the template has no table 6\n"),
           std::string("the template has no bookmark \"Char1\""),
       }) {
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
  }
  // Each gap once, however many rows meet it.
  EXPECT_EQ(Occurrences(run.out, "is beyond the cells of its row"), 2u) << run.out;
  EXPECT_EQ(Occurrences(run.out, "the template has no table 4"), 1u) << run.out;
  const std::string verdict = "not every value of " + folder.data.PathString() +
                              " would find its place in " + folder.Path("house.doc").string() +
                              "\n";
  // Only the tail of the output is compared with the verdict; std::min keeps substr in range when
  // the output is shorter, and then the whole output is compared and the check fails.
  EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), verdict.size())), verdict);
  folder.ExpectNothingWritten();
}

TEST(Check, NamesWhereTheFillWouldStopOrTheDataEnds) {
  std::vector<std::string> badInteger = HouseLines();
  badInteger[2] = Cp1251("один");
  const std::vector<std::string> all = HouseLines();
  // Only the first 19 lines are kept; the case expects the data to end before section #3, so "#3"
  // must come later than these lines.
  const std::vector<std::string> heading(all.begin(), all.begin() + 19);
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::string finding;
  } cases[] = {
      {"an integer line that is not one", badInteger,
       "line 3: the fill would stop here: '" + Cp1251("один") + "' is not a valid integer value\n"},
      {"the data ends before the first section", heading,
       "the data ends early, before section #3\n"},
  };
  for (const auto& c : cases) {
    // Each case gets its own Folder, so the file count in ExpectNothingWritten sees only that
    // case's files.
    const Folder folder(c.lines, GappyHouseTemplate());
    const FrontRun run = folder.Check();
    EXPECT_EQ(run.status, app::kExitCheckFound) << c.name << ": " << run.err;
    EXPECT_NE(run.out.find(c.finding), std::string::npos) << c.name << ":\n" << run.out;
    EXPECT_NE(run.out.find("not every value of"), std::string::npos) << c.name;
    folder.ExpectNothingWritten();
  }
}

TEST(Check, FilesThatCannotBeReadKeepTheirStatus) {
  const Folder noTemplate(HouseLines(), "");
  const FrontRun a = noTemplate.Check();
  EXPECT_EQ(a.status, app::kExitTemplate);
  EXPECT_EQ(a.err, "housefill: cannot read the template " + noTemplate.Path("house.doc").string() +
                       ": it does not exist or cannot be opened\n");
  // When the template cannot be read, only standard error has anything to say; the report on
  // standard output stays empty.
  EXPECT_EQ(a.out, "");

  const Folder noData(HouseLines(), GappyHouseTemplate());
  // Only the data file is removed, with the template kept, so the status must be kExitDataFile and
  // not kExitTemplate.
  fs::remove(noData.data.Path());
  const FrontRun b = noData.Check();
  EXPECT_EQ(b.status, app::kExitDataFile);
  EXPECT_NE(b.err.find("File not found"), std::string::npos) << b.err;
}

// The check and the fill on the same pairs: a refusal in the report exactly where the fill
// stops.

// A table row of cells; the cell at mergedColumn (from 1) has the vertical merge given
// (" w:val=\"restart\"" for the upper part, "" for the lower).
std::string Row(int cells, int mergedColumn = 0, const std::string& merge = "") {
  std::string row = "<w:tr>";
  // Cells count from 1, so the default mergedColumn of 0 marks no cell; only the cell at
  // mergedColumn gets a tcPr with a vMerge.
  for (int c = 1; c <= cells; ++c) {
    const std::string tcPr = c == mergedColumn ? "<w:tcPr><w:vMerge" + merge + "/></w:tcPr>" : "";
    row += "<w:tc>" + tcPr + "<w:p/></w:tc>";
  }
  return row + "</w:tr>";
}

std::string Table(const std::string& rows) {
  // An empty paragraph follows each table, as in GappyHouseTemplate.
  return "<w:tbl>" + rows + "</w:tbl><w:p/>";
}

// The leading space lets it follow "<w:vMerge" directly; an empty merge string gives a bare
// <w:vMerge/>, the lower part of the merge.
const std::string kRestart = " w:val=\"restart\"";

// Tables 1 to 3 of the house document, the last row of table 2 the lower part of a vertical
// merge in column 2; before them, what heading goes first.
std::string MergedLastRowHouse(const std::string& heading = "") {
  // Table 2 gets two six-cell rows whose column 2 cells form one vertical merge, so row 2, column
  // 2 is not a cell of its own; heading goes before table 1, where the tests put a bookmark with a
  // start and no end.
  return testing_support::DocxBytes(heading + Table(Row(2)) +
                                    Table(Row(6, 2, kRestart) + Row(6, 2, "")) + Table(Row(9)));
}

// This order sets the ids: place gives the names ids 1 to 13 in this order and Mp gets 14, while
// the header marks use 90, clear of all of them.
constexpr const char* kObjectBookmarks[] = {
    "KadNumber", "KadUses", "KadInName",  "KadInAtestat", "KadInTel",   "KadInAdres", "KadInNameS",
    "Date1",     "Docum",   "Conclusion", "KadInNReg",    "KadInSNILS", "KadInSRO"};

// The object template: a paragraph for each bookmark and Mp in the second cell of a table, save
// the bookmarks that shaped makes otherwise; header, if given, is the content of a header.
std::string ObjectTemplate(
    const std::map<std::string, std::function<std::string(int id, const std::string&)>>& shaped =
        {},
    const std::string& header = "") {
  std::string body;
  int id = 1;
  // The shaping function gets the current id even when it drops the bookmark, as Left does, and id
  // advances either way, so every other bookmark keeps its id.
  const auto place = [&](const std::string& name, const std::string& plain) {
    const auto shape = shaped.find(name);
    body += shape == shaped.end() ? plain : shape->second(id, name);
    ++id;
  };
  for (const char* name : kObjectBookmarks) {
    place(name,
          Paragraph(TextRun(std::string(name) + ": ") + BookmarkStart(id, name) + BookmarkEnd(id)));
  }
  // Mp sits in the second cell of the first row of a two-row table; InPlainParagraph moves it out
  // of any table, which the fill refuses with "does not refer to a table".
  place("Mp", "<w:tbl><w:tr><w:tc>" + Paragraph(TextRun("Точка")) + "</w:tc><w:tc>" +
                  Paragraph(TextRun("Площадь") + BookmarkStart(id, "Mp") + BookmarkEnd(id)) +
                  "</w:tc></w:tr>" + Row(2) + "</w:tbl><w:p/>");
  return testing_support::DocxBytesWithHeader(body, header);
}

std::string StartOnly(int id, const std::string& name) {
  // A start with no matching end, which the fill refuses with "has a start but no end".
  return Paragraph(TextRun(name + ": ") + BookmarkStart(id, name));
}
std::string Left(int, const std::string&) {
  return "";
}
std::string InPlainParagraph(int id, const std::string& name) {
  return Paragraph(TextRun("Площадь") + BookmarkStart(id, name) + BookmarkEnd(id));
}
std::string AcrossCells(int id, const std::string& name) {
  // The start lies in the first cell and the end in the second, so the bookmark spans two cells.
  return "<w:tbl><w:tr><w:tc>" + Paragraph(BookmarkStart(id, name) + TextRun("a")) +
         "</w:tc><w:tc>" + Paragraph(TextRun("b") + BookmarkEnd(id)) + "</w:tc></w:tr></w:tbl>";
}

// A bundled example's data file and template.
std::vector<std::string> ExampleLines(const std::string& kind) {
  return FileLines(std::string(FILL_EXAMPLES_DIR) + "/" + kind + "/" + kind + ".txt");
}

std::string ExampleTemplate(const std::string& kind) {
  return testing_support::ReadFileBytes(std::string(FILL_EXAMPLES_DIR) + "/" + kind + "/" + kind +
                                        ".doc");
}

// A data file and its template in a folder of their own.
struct Pair {
  // Held by reference: the Program constants above outlive every Pair.
  const app::Program& program;
  testing_support::TempFile data;
  std::vector<std::string> flag;

  Pair(const app::Program& program, const std::vector<std::string>& lines,
       const std::string& templateBytes)
      : program(program),
        data(std::string("plan.txt"), Joined(lines)),
        flag(program.readsOptionFlag ? std::vector<std::string>{"1"} : std::vector<std::string>{}) {
    testing_support::WriteFileBytes(data.Path().parent_path() / "plan.doc", templateBytes);
  }
  // Options go first, then the data path, then the flag: for housefill, Check passes {"--check",
  // path, "1"}.
  FrontRun Run(std::vector<std::string> options) const {
    options.push_back(data.PathString());
    options.insert(options.end(), flag.begin(), flag.end());
    return RunFront(program, options);
  }
  FrontRun Check() const { return Run({"--check"}); }
  FrontRun Fill() const {
    // The docx engine writes its result to out.docx beside the data, so plan.txt and plan.doc stay
    // as they were for the check that follows.
    return Run({"--engine=docx", "--output=" + (data.Path().parent_path() / "out.docx").string()});
  }
};

// The lines of text that contain what.
std::vector<std::string> LinesWith(const std::string& text, const std::string& what) {
  // Same splitting as FileLines, but a CR is not stripped and any text after the last newline is
  // not examined.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    if (line.find(what) != std::string::npos) lines.push_back(line);
  }
  return lines;
}

struct AgreementCase {
  const char* name;
  const app::Program& program;
  std::vector<std::string> lines;
  std::string templateBytes;
  std::string stop;  // a part of the message the fill stops on; empty: the fill ends with 0
};

std::vector<AgreementCase> AgreementCases() {
  std::vector<std::string> house = HouseLines();
  // Unlike the first Check test, only the eight-piece row is set, with no second row inserted.
  std::vector<std::string> gappy = house;
  const auto section3 = std::find(gappy.begin(), gappy.end(), "#3");
  *(section3 + 1) = "1;2;3;4;5;6;7;8";
  std::vector<std::string> badInteger = house;
  badInteger[2] = Cp1251("один");
  const std::vector<std::string> object = ExampleLines("object");
  // Bare marks with no paragraph around them, put in the header while Left removes KadInName from
  // the body, so the fill meets this bookmark outside any paragraph.
  const std::string headerMarks = BookmarkStart(90, "KadInName") + BookmarkEnd(90);
  return {
      {"the bundled house example", kHouseFill, ExampleLines("house"), ExampleTemplate("house"),
       ""},
      {"the bundled flat example", kFlatFill, ExampleLines("flat"), ExampleTemplate("flat"), ""},
      {"the bundled object example", kObjectFill, object, ExampleTemplate("object"), ""},
      {"tables, cells and bookmarks missing", kHouseFill, gappy, GappyHouseTemplate(),
       "table 2, row 1, column 5: The requested member of the collection does not exist. (the "
       "row has 4 cells)"},
      {"an integer line that is not one", kHouseFill, badInteger, GappyHouseTemplate(),
       "is not a valid integer value"},
      {"the data ends before the first section", kHouseFill,
       std::vector<std::string>(house.begin(), house.begin() + 19), GappyHouseTemplate(), ""},
      {"a last row that is the lower part of a merge", kHouseFill, house, MergedLastRowHouse(),
       "is part of the vertically merged cell above it"},
      {"a bookmark with a start and no end, typed after", kHouseFill, house,
       MergedLastRowHouse(StartOnly(1, "Date1")), "has a start but no end"},
      {"a bookmark with a start and no end, typed over", kObjectFill, object,
       ObjectTemplate({{"KadInTel", StartOnly}}), "has a start but no end"},
      {"marks in a header with no paragraph", kObjectFill, object,
       ObjectTemplate({{"KadInName", Left}}, headerMarks), "outside any paragraph"},
      {"Mp in a plain paragraph", kObjectFill, object, ObjectTemplate({{"Mp", InPlainParagraph}}),
       "does not refer to a table"},
      {"no Mp", kObjectFill, object, ObjectTemplate({{"Mp", Left}}),
       "bookmark \"Mp\": The requested member of the collection does not exist. (the document has "
       "no bookmark of that name)"},
      {"a bookmark across table cells", kObjectFill, object,
       ObjectTemplate({{"KadInAdres", AcrossCells}}), "reaches across table cells"},
  };
}

// The fill and the check on one pair; a refusal in the check's report exactly when the fill
// stops with status 5, the first one on the same line with the same message.
void ExpectAgreement(const AgreementCase& c) {
  const Pair pair(c.program, c.lines, c.templateBytes);
  const FrontRun fill = pair.Fill();
  const FrontRun check = pair.Check();
  // Only the check's lines that carry this refusal text are taken; plain findings such as a
  // missing bookmark don't count as places where the fill stops.
  const std::vector<std::string> refusals = LinesWith(check.out, ": the fill would stop here: ");
  if (c.stop.empty()) {
    EXPECT_EQ(fill.status, app::kExitFilled) << fill.err;
    EXPECT_EQ(refusals, std::vector<std::string>{}) << check.out;
    return;
  }
  // An ASSERT, because if the fill did not stop, the parsing of its message below has nothing to
  // work on.
  ASSERT_EQ(fill.status, app::kExitLayoutFailure) << fill.err;
  EXPECT_EQ(check.status, app::kExitCheckFound) << check.out << check.err;
  // "PROGRAM: the fill stopped at line N of the data file PATH: CAUSE"
  const std::vector<std::string> stopped = LinesWith(fill.err, "the fill stopped at line ");
  ASSERT_EQ(stopped.size(), 1u) << fill.err;
  const std::string lead = std::string(c.program.name) + ": the fill stopped at line ";
  const std::string of = " of the data file " + pair.data.PathString() + ": ";
  const size_t at = stopped[0].find(of);
  ASSERT_TRUE(stopped[0].starts_with(lead) && at != std::string::npos) << stopped[0];
  const std::string line = stopped[0].substr(lead.size(), at - lead.size());
  const std::string cause = stopped[0].substr(at + of.size());
  EXPECT_NE(cause.find(c.stop), std::string::npos) << cause;
  ASSERT_FALSE(refusals.empty()) << check.out;
  // Only the first refusal must match the fill's stop, since the check goes on and may report
  // later ones.
  EXPECT_EQ(refusals.front(), "line " + line + ": the fill would stop here: " + cause);
}

TEST(Check, AgreesWithTheFillOnWhereItStops) {
  for (const AgreementCase& c : AgreementCases()) {
    // Names the case in any failure, since the cases share one test.
    SCOPED_TRACE(c.name);
    ExpectAgreement(c);
  }
}

// After a refusal the check goes on, and names every later one in the order the fill meets
// them, each once however many rows meet it.
TEST(Check, NamesEveryRefusalInTheOrderTheFillMeetsThem) {
  std::vector<std::string> lines = HouseLines();
  const auto section3 = std::find(lines.begin(), lines.end(), "#3");
  // Two three-piece rows go in after the first row of section #3, so the section's rows reach row
  // 2 of table 2, the merged cell.
  lines.insert(section3 + 2, {"a;b;c", "d;e;f"});
  // Only two tables: table 2's second row is the lower part of a merge, Date1 has a start and no
  // end, and table 3 is missing.
  const Pair pair(kHouseFill, lines,
                  testing_support::DocxBytes(StartOnly(1, "Date1") + Table(Row(2)) +
                                             Table(Row(6, 2, kRestart) + Row(6, 2, ""))));
  const FrontRun check = pair.Check();
  EXPECT_EQ(check.status, app::kExitCheckFound) << check.err;
  const std::vector<std::string> refusals = LinesWith(check.out, "the fill would stop here");
  // Then tables 4, 6, 19, 20 and 22, which the template lacks as well.
  ASSERT_EQ(refusals.size(), 8u) << check.out;
  EXPECT_NE(refusals[0].find("bookmark \"Date1\": it has a start but no end"), std::string::npos)
      << refusals[0];
  EXPECT_NE(refusals[1].find(": table 2, row 2, column 2: The requested member of the collection "
                             "does not exist. (the cell is part of the vertically merged cell "
                             "above it)"),
            std::string::npos)
      << refusals[1];
  EXPECT_NE(refusals[2].find(": table 3: The requested member of the collection does not exist. "
                             "(the document has 2 tables)"),
            std::string::npos)
      << refusals[2];
  // Besides its refusal, the missing table 3 is also reported as a plain finding.
  EXPECT_NE(check.out.find("the template has no table 3\n"), std::string::npos) << check.out;
  // Only one line names a row of table 2, so rows after the merged one add no further finding for
  // that table.
  EXPECT_EQ(Occurrences(check.out, "table 2, row"), 1u) << check.out;
}

}  // namespace
