// --check: the fill against the template's read-only view reports what would not land, writes
// nothing, and ends with whether every value would find its place.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/console_front.h"
#include "app/exit_status.h"
#include "layouts/house/house_layout.h"
#include "tests/support/docx_fixture.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BookmarkEnd;
using testing_support::BookmarkStart;
using testing_support::Cp1251;
using testing_support::Paragraph;
using testing_support::TextRun;

const app::Program kHouseFill{"housefill", &layouts::house::FillHouseDocument, true};

// The lines of the bundled house data file, as its bytes have them (Windows-1251).
std::vector<std::string> HouseLines() {
  const std::string bytes =
      testing_support::ReadFileBytes(std::string(FILL_TEST_DATA_DIR) + "/house.txt");
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// The bookmarks Date1, Date2 and ViewWork, and tables 1 to 3 whose single rows have 2, 4 and
// 9 cells: section #3 types 6 columns into table 2, and tables 4 and 6 are not there.
std::string GappyHouseTemplate() {
  std::string body;
  int id = 1;
  for (const char* name : {"Date1", "Date2", "ViewWork"}) {
    body += Paragraph(TextRun(name) + BookmarkStart(id, name) + BookmarkEnd(id));
    ++id;
  }
  for (int cells : {2, 4, 9}) {
    body += "<w:tbl><w:tr>";
    for (int c = 0; c < cells; ++c) body += "<w:tc><w:p/></w:tc>";
    body += "</w:tr></w:tbl><w:p/>";
  }
  return testing_support::DocxBytes(body);
}

struct CheckRun {
  int status = -1;
  std::string out;
  std::string err;
};

struct Folder {
  Folder(const std::vector<std::string>& lines, const std::string& templateBytes)
      : data("house.txt", Joined(lines)), templateBytes(templateBytes) {
    if (!templateBytes.empty()) testing_support::WriteFileBytes(Path("house.doc"), templateBytes);
  }
  fs::path Path(const std::string& name) const { return data.Path().parent_path() / name; }
  CheckRun Check() const {
    std::vector<std::string> args = {"housefill", "--check", data.PathString()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    CheckRun run;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run.status = app::RunConsoleFront(kHouseFill, static_cast<int>(argv.size()), argv.data());
    run.out = testing::internal::GetCapturedStdout();
    run.err = testing::internal::GetCapturedStderr();
    return run;
  }
  // Nothing beside the data file and the template, which is as it was.
  void ExpectNothingWritten() const {
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(data.Path().parent_path())) {
      (void)entry;
      ++files;
    }
    EXPECT_EQ(files, templateBytes.empty() ? 1u : 2u);
    if (!templateBytes.empty()) {
      EXPECT_EQ(testing_support::ReadFileBytes(Path("house.doc")), templateBytes);
    }
  }
  testing_support::TempFile data;
  std::string templateBytes;
};

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST(Check, ReportsMissingBookmarksTablesCellsAndDroppedPieces) {
  std::vector<std::string> lines = HouseLines();
  const auto section3 = std::find(lines.begin(), lines.end(), "#3");
  ASSERT_NE(section3, lines.end());
  const long rowLine = section3 - lines.begin() + 2;
  *(section3 + 1) = "1;2;3;4;5;6;7;8";
  lines.insert(section3 + 2, "a;b;c;d;e;f");
  const Folder folder(lines, GappyHouseTemplate());

  const CheckRun run = folder.Check();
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
  EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), verdict.size())), verdict);
  folder.ExpectNothingWritten();
}

TEST(Check, NamesWhereTheFillWouldStopOrTheDataEnds) {
  std::vector<std::string> badInteger = HouseLines();
  badInteger[2] = Cp1251("один");
  const std::vector<std::string> all = HouseLines();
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
    const Folder folder(c.lines, GappyHouseTemplate());
    const CheckRun run = folder.Check();
    EXPECT_EQ(run.status, app::kExitCheckFound) << c.name << ": " << run.err;
    EXPECT_NE(run.out.find(c.finding), std::string::npos) << c.name << ":\n" << run.out;
    EXPECT_NE(run.out.find("not every value of"), std::string::npos) << c.name;
    folder.ExpectNothingWritten();
  }
}

TEST(Check, FilesThatCannotBeReadKeepTheirStatus) {
  const Folder noTemplate(HouseLines(), "");
  const CheckRun a = noTemplate.Check();
  EXPECT_EQ(a.status, app::kExitTemplate);
  EXPECT_NE(a.err.find("cannot open the template"), std::string::npos) << a.err;
  EXPECT_EQ(a.out, "");

  const Folder noData(HouseLines(), GappyHouseTemplate());
  fs::remove(noData.data.Path());
  const CheckRun b = noData.Check();
  EXPECT_EQ(b.status, app::kExitDataFile);
  EXPECT_NE(b.err.find("File not found"), std::string::npos) << b.err;
}

}  // namespace
