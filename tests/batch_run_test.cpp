#include "app/batch_run.h"

#include <gtest/gtest.h>

#include "app/exit_status.h"
#include "app/fill_report_text.h"
#include "layouts/flat/flat_layout.h"
#include "layouts/object/object_layout.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::RecordingWord;
using testing_support::TempFile;
using Lines = std::vector<std::string>;

const app::Program kObject{"objectfill", &layouts::object::FillObjectDocument, false};
const app::Program kFlat{"flatfill", &layouts::flat::FillFlatDocument, true};

app::RunOutcome Click(RecordingWord& word, const app::Program& program, const std::string& dataPath,
                      const std::string& flag = "", word::FillReport* report = nullptr) {
  app::RunEnvironment env{word, testing_support::Windows1251(), [&word] { word.ProcessMessages(); },
                          [] { return std::string("01.01.2027"); }, report};
  app::Options options;
  options.dataPath = dataPath;
  return app::Word1Click(program,
                         {app::MakeRunFiles(options, testing_support::Windows1251()), flag}, env);
}

TEST(BatchRun, StepsBeforeTheLayout) {
  TempFile data("plan.txt", "");
  RecordingWord word;
  const app::RunOutcome outcome = Click(word, kObject, data.PathString());
  const std::string templatePath = (data.Path().parent_path() / "plan.doc").string();
  const Lines start(word.log.begin(), word.log.begin() + 11);
  EXPECT_EQ(start,
            (Lines{"Connect", "<messages>", "Documents.Open \"" + templatePath + "\"", "<messages>",
                   "ActiveDocument.Activate", "<messages>", "<messages>", "Visible = True",
                   "Activate", "<messages>", "<messages>"}));  // the last: line 1 read
  EXPECT_EQ(outcome.status, app::kExitFilled);
  EXPECT_TRUE(outcome.earlyStop);  // an empty file ends at line 14
}

TEST(BatchRun, ALaterRunReusesTheConnection) {
  TempFile data("plan.txt", "");
  RecordingWord word;
  Click(word, kObject, data.PathString());
  word.log.clear();
  Click(word, kObject, data.PathString());
  EXPECT_EQ(word.log.front(), "<messages>");  // no second Connect
}

TEST(BatchRun, TemplateThatCannotBeOpenedEndsBeforeTheDataFile) {
  for (int failAt : {1, 2, 3}) {  // Connect, Documents.Open, ActiveDocument.Activate
    RecordingWord word;
    word.failAt = failAt;
    const app::RunOutcome outcome = Click(word, kObject, "/nonexistent/plan.txt");
    EXPECT_EQ(outcome.status, app::kExitTemplate) << failAt;
    EXPECT_EQ(outcome.message, "cannot open the template /nonexistent/plan.doc: Word failed");
    EXPECT_FALSE(outcome.layoutRan);
    for (const auto& line : word.log) EXPECT_NE(line, "Visible = True");
  }
}

TEST(BatchRun, MissingDataFileAfterWordIsVisible) {
  TempFile other("other.txt", "");
  const std::string missing = (other.Path().parent_path() / "plan.txt").string();
  RecordingWord word;
  const app::RunOutcome outcome = Click(word, kObject, missing);
  EXPECT_EQ(outcome.status, app::kExitDataFile);
  EXPECT_EQ(outcome.message, "File not found: " + missing);
  EXPECT_EQ(word.Requests().back(), "Activate");
}

TEST(BatchRun, LayoutFailureSaysWhereAndKeepsWhatWasWritten) {
  TempFile data("flat.txt", "x\r\nвид\r\none\r\n");
  RecordingWord word;
  const app::RunOutcome outcome = Click(word, kFlat, data.PathString());
  EXPECT_EQ(outcome.status, app::kExitLayoutFailure);
  EXPECT_EQ(outcome.message, "the fill stopped at line 3 of the data file " + data.PathString() +
                                 ": 'one' is not a valid integer value");
  EXPECT_EQ(word.Writes().size(), 3u);
}

TEST(BatchRun, WordFailureInsideTheLayoutNamesTheBookmark) {
  TempFile data("obj.txt", "77:01:1\r\n");
  RecordingWord word;
  word.failAt = 8;  // after 5 steps of the frame: Exists, Select, then TypeText of KadNumber
  const app::RunOutcome outcome = Click(word, kObject, data.PathString());
  EXPECT_EQ(outcome.status, app::kExitLayoutFailure);
  EXPECT_EQ(outcome.message, "the fill stopped at line 1 of the data file " + data.PathString() +
                                 ": bookmark \"KadNumber\": Word failed");
}

TEST(BatchRun, OptionFlagReachesOnlyTheProgramsThatReadIt) {
  // With the flag "1" the flat layout searches section 11, which this file lacks: the fill
  // reads to the end of the file before the characteristics.
  Lines lines(17, "v");
  lines[2] = "0";  // the organisation branch
  for (const char* line : {"1", "#3", "#5", "#10", "c1"}) lines.push_back(line);
  const std::string bytes = testing_support::DataLines(lines);
  TempFile data("flat.txt", bytes);
  for (const auto& [flag, complete] : {std::pair{"1", false}, {"", true}}) {
    RecordingWord word;
    const app::RunOutcome outcome = Click(word, kFlat, data.PathString(), flag);
    EXPECT_EQ(outcome.status, app::kExitFilled) << outcome.message;
    EXPECT_EQ(outcome.earlyStop, !complete) << flag;
  }
}

// The check of a particular never stops the fill, whether or not its bookmark is there, and what
// it finds names the line that the value stands on: the customer's SNILS (line 5) is written
// only after line 6 is read. A byte that the code page lacks (0x98 in Windows-1251) in a value
// without its bookmark is shown as in every other value.
TEST(BatchRun, ParticularsNeverStopTheFillAndNameTheirLine) {
  const struct {
    const char* name;
    size_t line;          // from 1
    std::string value;    // in Windows-1251
    const char* missing;  // the bookmark the template lacks, or nullptr
    Lines findings;       // the report's lines of the particular and of its bookmark
  } cases[] = {
      {"customer's SNILS mistyped",
       5,
       "123-456-789 65",
       nullptr,
       {"line 5: the SNILS 123-456-789 65 fails its check number (it would be 64)"}},
      {"customer's SNILS without its bookmark",
       5,
       "123-456-789 64",
       "SNILS",
       {"line 5: the template has no bookmark \"SNILS\" for \"123-456-789 64\""}},
      {"customer's SNILS with a byte 1251 lacks",
       5,
       "123-456-789 64\x98",
       "SNILS",
       {"line 5: the template has no bookmark \"SNILS\" for \"123-456-789 64<0x98>\"",
        "line 5: 123-456-789 64<0x98> is not a SNILS (it has 11 digits, written XXX-XXX-XXX YY)"}},
      {"engineer's SNILS with a byte 1251 lacks",
       15,
       "\x98"
       "123-456-789 64",
       "KadInSNILS",
       {"line 15: the template has no bookmark \"KadInSNILS\" for \"<0x98>123-456-789 64\"",
        "line 15: <0x98>123-456-789 64 is not a SNILS (it has 11 digits, written XXX-XXX-XXX "
        "YY)"}},
  };
  for (const auto& c : cases) {
    Lines expected = c.findings;
#ifdef _WIN32
    // Windows reads 0x98 in Windows-1251 as the C1 control U+0098, shown as every control is.
    for (std::string& line : expected) {
      for (size_t at; (at = line.find("<0x98>")) != std::string::npos;) {
        line.replace(at, 6, "<U+0098>");
      }
    }
#endif
    std::string bytes;
    for (size_t line = 1; line <= 18; ++line) {
      // Line 3: a person; line 6 empty: line 5 is the SNILS; a dash gives none.
      bytes += line == c.line ? c.value : line == 3 || line == 18 ? "1" : line == 6 ? "" : "-";
      bytes += "\r\n";
    }
    TempFile data("flat.txt", bytes);
    RecordingWord word;
    if (c.missing != nullptr) word.bookmarks = std::set<std::string>{"KadInSNILS", "SNILS"};
    if (c.missing != nullptr) word.bookmarks->erase(c.missing);
    word::FillReport report;
    const app::RunOutcome outcome = Click(word, kFlat, data.PathString(), "", &report);
    EXPECT_EQ(outcome.status, app::kExitFilled) << c.name << ": " << outcome.message;
    const app::ReportText shown{testing_support::Windows1251(), text::CodePage("UTF-8")};
    Lines findings;
    for (const std::string& line : app::CheckFindingLines(report, outcome, shown)) {
      const bool ours = line.find("SNILS") != std::string::npos;
      if (ours) findings.push_back(line);
    }
    EXPECT_EQ(findings, expected) << c.name;
  }
}

}  // namespace
