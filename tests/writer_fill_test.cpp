// The three programs fill their examples in a real LibreOffice Writer over UNO, as a Linux user
// runs them: the office is running (here a headless one of the test's own), the program
// attaches, fills and leaves the document open, modified and unsaved. The test then stores a
// copy of the open document and reads every value back.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <com/sun/star/frame/Desktop.hpp>
#include <fstream>
#include <thread>

#include "tests/support/docx_fixture.h"
#include "tests/support/example_expectations.h"
#include "tests/support/filled_document.h"
#include "tests/support/house_rows.h"
#include "tests/support/process_run.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_support.h"
#include "tests/support/writer_office.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;
using css::uno::Reference;
using css::uno::UNO_QUERY;

// A copy of an example's data file and template in a folder of the test's own, so that the
// document that the office opens is the test's alone.
struct ExampleCopy {
  ExampleCopy(const Example& example, const fs::path& folder) {
    const fs::path source = ExamplesFolder() / example.dataFile;
    dataFile = folder / source.filename();
    templateFile = TemplateOf(dataFile);
    fs::create_directories(folder);
    fs::copy_file(source, dataFile);
    fs::copy_file(TemplateOf(source), templateFile);
  }
  fs::path dataFile;
  fs::path templateFile;
};

ProcessResult FillInWriter(const Example& example, const fs::path& dataFile,
                           const WriterOffice& office) {
  return FillExample(example, dataFile, {"--engine=writer", "--pipe=" + office.Pipe()});
}

// The document that a program left open: still modified, its views no longer locked; a copy
// of it stored as .docx for reading.
fs::path StoredCopy(const WriterOffice& office, const fs::path& templateFile,
                    const fs::path& copy) {
  const Reference<css::frame::XModel> document = office.DocumentOf(templateFile);
  if (!document.is()) {
    ADD_FAILURE() << templateFile << " is not open in the office";
    return {};
  }
  EXPECT_TRUE(WriterOffice::IsModified(document)) << templateFile;
  EXPECT_FALSE(WriterOffice::ViewsLocked(document)) << templateFile;
  WriterOffice::StoreCopy(document, copy);
  return copy;
}

// The same values in the same places: every top-level table cell, and every paragraph that
// holds a bookmark.
void ExpectSameValues(const fs::path& writer, const fs::path& engine) {
  const FilledDocument a(writer);
  const FilledDocument b(engine);
  ASSERT_EQ(a.TableCount(), b.TableCount());
  for (size_t t = 1; t <= a.TableCount(); ++t) {
    ASSERT_EQ(a.RowCount(t), b.RowCount(t)) << "table " << t;
    for (size_t r = 1; r <= a.RowCount(t); ++r) {
      ASSERT_EQ(a.CellCount(t, r), b.CellCount(t, r)) << "table " << t << " row " << r;
      for (size_t c = 1; c <= a.CellCount(t, r); ++c) {
        EXPECT_EQ(a.CellText(t, r, c), b.CellText(t, r, c))
            << "table " << t << " row " << r << " column " << c;
      }
    }
  }
  std::vector<std::string> textsA;
  std::vector<std::string> textsB;
  for (const pugi::xml_node& p : a.Paragraphs()) {
    if (!Text(p).empty()) textsA.push_back(Text(p));
  }
  for (const pugi::xml_node& p : b.Paragraphs()) {
    if (!Text(p).empty()) textsB.push_back(Text(p));
  }
  EXPECT_EQ(textsA, textsB);
}

// The embedded engine, where this build has it, makes the same document of the data file.
void ExpectSameAsTheEngine(const Example& example, const fs::path& dataFile, const fs::path& stored,
                           const fs::path& engineOutput) {
  const ProcessResult engine =
      FillExample(example, dataFile, {"--engine=docx", "--output=" + engineOutput.string()});
  if (engine.status != 0 && !fs::exists(engineOutput)) {
    GTEST_SKIP() << "no embedded engine in this build: " << engine.err;
  }
  ASSERT_EQ(engine.status, 0) << engine.err;
  ExpectSameValues(stored, engineOutput);
}

// The line of a program's standard error that tells where the fill stopped; empty when none.
std::string StopLine(const std::string& err) {
  const size_t at = err.find("the fill stopped at line ");
  if (at == std::string::npos) return {};
  const size_t start = err.rfind('\n', at);
  const size_t from = start == std::string::npos ? 0 : start + 1;
  return err.substr(from, err.find('\n', at) - from);
}

// No display for the office's windows, for one scope.
struct NoDisplay {
  ScopedEnv x{"DISPLAY", std::nullopt};
  ScopedEnv wayland{"WAYLAND_DISPLAY", std::nullopt};
};

// A stand-in for soffice first on the PATH, for one scope, running script (a shell script's
// lines after its first).
class SofficeStandIn {
 public:
  SofficeStandIn(const fs::path& bin, const std::string& script)
      : path_("PATH", Made(bin, script).string() + ":" + std::getenv("PATH")) {}

 private:
  static const fs::path& Made(const fs::path& bin, const std::string& script) {
    fs::create_directories(bin);
    std::ofstream(bin / "soffice") << "#!/bin/sh\n" << script;
    fs::permissions(bin / "soffice", fs::perms::owner_all);
    return bin;
  }
  ScopedEnv path_;
};

class WriterFill : public testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    if (!SofficeInstalled()) GTEST_SKIP() << "soffice is not installed";
    office = std::make_unique<WriterOffice>();
  }

  const Example example = BundledExamples(TodayUtf8())[GetParam()];
  TempFolder folder;
  std::unique_ptr<WriterOffice> office;
};

TEST_P(WriterFill, LeavesEveryValueInTheOpenModifiedDocumentAndTheTemplateAlone) {
  const ExampleCopy copy(example, folder.Path() / "Технический план 1");
  const std::string templateBefore = ReadFileBytes(copy.templateFile);

  const auto start = std::chrono::steady_clock::now();
  const ProcessResult run = FillInWriter(example, copy.dataFile, *office);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::cout << example.program << " through Writer: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";

  const fs::path stored = StoredCopy(*office, copy.templateFile, folder.Path() / "writer.docx");
  ASSERT_FALSE(stored.empty());
  ExpectFilled(example, stored);
  EXPECT_EQ(ReadFileBytes(copy.templateFile), templateBefore);
  // Nothing was saved beside the template.
  for (const fs::directory_entry& entry : fs::directory_iterator(copy.templateFile.parent_path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == copy.dataFile.filename() || name == copy.templateFile.filename() ||
                name.starts_with(".~lock."))
        << name;
  }

  ExpectSameAsTheEngine(example, copy.dataFile, stored, folder.Path() / "engine.docx");
}

// A legacy binary Word template, made by LibreOffice from the example, fills the same way.
TEST_P(WriterFill, FillsALegacyBinaryTemplate) {
  const ExampleCopy copy(example, folder.Path() / "legacy");
  {
    const Reference<css::frame::XModel> docx = office->LoadHidden(copy.templateFile);
    const fs::path binary = folder.Path() / "binary.doc";
    WriterOffice::StoreCopy(docx, binary, "MS Word 97");
    WriterOffice::Close(docx);
    fs::rename(binary, copy.templateFile);
  }
  ASSERT_EQ(ReadFileBytes(copy.templateFile).substr(0, 4), "\xD0\xCF\x11\xE0");

  const ProcessResult run = FillInWriter(example, copy.dataFile, *office);
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path stored = StoredCopy(*office, copy.templateFile, folder.Path() / "writer.docx");
  ASSERT_FALSE(stored.empty());
  ExpectFilled(example, stored);
}

INSTANTIATE_TEST_SUITE_P(Bundled, WriterFill, testing::Values(0, 1, 2),
                         [](const testing::TestParamInfo<size_t>& info) {
                           return BundledExamples("")[info.param].program;
                         });

class WriterOfficeTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!SofficeInstalled()) GTEST_SKIP() << "soffice is not installed";
    office = std::make_unique<WriterOffice>();
  }
  TempFolder folder;
  std::unique_ptr<WriterOffice> office;
};

// The Mp row of the object example: "M", a subscript "t", then " = " and value 3.
TEST_F(WriterOfficeTest, TypesTheMpLabelWithASubscriptT) {
  const Example example = BundledExamples(TodayUtf8())[2];
  const ExampleCopy copy(example, folder.Path() / "object");
  ASSERT_EQ(FillInWriter(example, copy.dataFile, *office).status, 0);
  const FilledDocument document(
      StoredCopy(*office, copy.templateFile, folder.Path() / "writer.docx"));
  const SubscriptSplit label = SplitSubscript(document.Cell(2, 2, 3));
  EXPECT_EQ(label.subscript, "t");
  EXPECT_EQ(label.normal, "M = 0,10");
}

// A table longer than the blocks of rows and the ranges of texts that go to Writer together:
// each row's values in their own row, as the embedded engine puts them.
TEST_F(WriterOfficeTest, FillsALongTableLikeTheEngine) {
  const Example house = BundledExamples(TodayUtf8())[0];
  const ExampleCopy copy(house, folder.Path() / "long");
  const std::string bundled = ReadFileBytes(copy.dataFile);
  std::ofstream(copy.dataFile, std::ios::binary | std::ios::trunc)
      << HouseDataWithRows(bundled, 560);
  const ProcessResult run = FillInWriter(house, copy.dataFile, *office);
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path stored = StoredCopy(*office, copy.templateFile, folder.Path() / "writer.docx");
  ASSERT_FALSE(stored.empty());
  ExpectSameAsTheEngine(house, copy.dataFile, stored, folder.Path() / "engine.docx");
}

// One office, two programs in turn on its pipe: both documents stay open, each filled.
TEST_F(WriterOfficeTest, TwoProgramsInTurnAttachToTheSameOffice) {
  const std::vector<Example> examples = BundledExamples(TodayUtf8());
  const ExampleCopy object(examples[2], folder.Path() / "one");
  const ExampleCopy flat(examples[1], folder.Path() / "two");
  ASSERT_EQ(FillInWriter(examples[2], object.dataFile, *office).status, 0);
  ASSERT_EQ(FillInWriter(examples[1], flat.dataFile, *office).status, 0);

  EXPECT_EQ(office->Documents().size(), 2u);
  ExpectFilled(examples[2], StoredCopy(*office, object.templateFile, folder.Path() / "1.docx"));
  ExpectFilled(examples[1], StoredCopy(*office, flat.templateFile, folder.Path() / "2.docx"));
}

// The failure zones against a real office: each case's exit status and message, and what the
// office shows afterwards.
TEST_F(WriterOfficeTest, ReportsEachFailureZone) {
  const Example example = BundledExamples(TodayUtf8())[2];

  {  // The template is missing: nothing opens, the data file is not read.
    const fs::path data = folder.Path() / "missing" / "object.txt";
    fs::create_directories(data.parent_path());
    std::ofstream(data) << "x\r\n";
    const ProcessResult run = FillInWriter(example, data, *office);
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("object.doc"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("could not be found"), std::string::npos) << run.err;
  }
  {  // Another office holds the template open.
    const ExampleCopy copy(example, folder.Path() / "locked");
    // The lock file as another office of the same user writes it, with that office's profile.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::ofstream(copy.templateFile.parent_path() / ".~lock.object.doc#")
        << "," << getpwuid(getuid())->pw_name << "," << host
        << ",16.12.2026 10:00,file:///tmp/another-office-profile;";
    const ProcessResult run = FillInWriter(example, copy.dataFile, *office);
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("lock file"), std::string::npos) << run.err;
    EXPECT_FALSE(office->DocumentOf(copy.templateFile).is());
  }
  {  // The data file is missing: the template is open and unfilled.
    const ExampleCopy copy(example, folder.Path() / "nodata");
    fs::remove(copy.dataFile);
    const ProcessResult run = FillInWriter(example, copy.dataFile, *office);
    EXPECT_EQ(run.status, 4);
    EXPECT_NE(run.err.find("File not found"), std::string::npos) << run.err;
    const Reference<css::frame::XModel> document = office->DocumentOf(copy.templateFile);
    ASSERT_TRUE(document.is());
    EXPECT_FALSE(WriterOffice::IsModified(document));
  }
  {  // A layout failure: the house data file's third line is no integer.
    const Example house = BundledExamples(TodayUtf8())[0];
    const ExampleCopy copy(house, folder.Path() / "layout");
    std::string data = ReadFileBytes(copy.dataFile);
    size_t third = 0;
    for (int i = 0; i < 2; ++i) third = data.find("\r\n", third) + 2;
    data.replace(third, data.find("\r\n", third) - third, "seven");
    std::ofstream(copy.dataFile, std::ios::binary | std::ios::trunc) << data;
    const ProcessResult run = FillInWriter(house, copy.dataFile, *office);
    EXPECT_EQ(run.status, 5);
    EXPECT_NE(run.err.find("line 3"), std::string::npos) << run.err;
    // What was written before the failure stays in the open document.
    const FilledDocument document(
        StoredCopy(*office, copy.templateFile, folder.Path() / "layout.docx"));
    EXPECT_EQ(document.BookmarkParagraph("Date1"), "Дата подготовки: " + TodayUtf8());
  }
}

// Tables 1 to 3 of the house document, with their grids; the last row of table 2 is the lower
// part of a vertical merge in column 2, which section #3 types into.
std::string MergedLastRowHouseTemplate() {
  const auto row = [](int cells, const std::string& merge) {
    std::string xml = "<w:tr>";
    for (int c = 1; c <= cells; ++c) {
      xml += "<w:tc><w:tcPr><w:tcW w:w=\"1000\" w:type=\"dxa\"/>";
      if (c == 2 && !merge.empty()) xml += merge;
      xml += "</w:tcPr><w:p/></w:tc>";
    }
    return xml + "</w:tr>";
  };
  const auto table = [](int cells, const std::string& rows) {
    std::string grid = "<w:tblGrid>";
    for (int c = 0; c < cells; ++c) grid += "<w:gridCol w:w=\"1000\"/>";
    return "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>" + grid + "</w:tblGrid>" +
           rows + "</w:tbl><w:p/>";
  };
  return DocxBytes(table(2, row(2, "")) +
                   table(6, row(6, "<w:vMerge w:val=\"restart\"/>") + row(6, "<w:vMerge/>")) +
                   table(9, row(9, "")));
}

// Writer keeps the lower part of a vertical merge as a covered cell that it never shows: a value
// typed there would be lost. The fill is refused there as the embedded engine refuses it.
TEST_F(WriterOfficeTest, RefusesTheLowerPartOfAMergedLastRowAsTheEngineDoes) {
  const Example house = BundledExamples(TodayUtf8())[0];
  const ExampleCopy copy(house, folder.Path() / "merged");
  WriteFileBytes(copy.templateFile, MergedLastRowHouseTemplate());

  const ProcessResult writer = FillInWriter(house, copy.dataFile, *office);
  EXPECT_EQ(writer.status, 5) << writer.err;
  EXPECT_NE(writer.err.find("table 2, row 2, column 2: The requested member of the collection "
                            "does not exist. (the cell is part of the vertically merged cell "
                            "above it)"),
            std::string::npos)
      << writer.err;
  const ProcessResult engine = FillExample(
      house, copy.dataFile, {"--engine=docx", "--output=" + (folder.Path() / "e.docx").string()});
  ASSERT_EQ(engine.status, 5) << engine.err;
  EXPECT_EQ(StopLine(writer.err), StopLine(engine.err)) << writer.err;
  EXPECT_NE(StopLine(writer.err), "");
}

// Without a display a program fills in an office that the user started on the pipe, headless as
// here.
TEST_F(WriterOfficeTest, WithoutADisplayFillsInTheOfficeOnThePipe) {
  const NoDisplay noDisplay;
  const Example example = BundledExamples(TodayUtf8())[2];
  const ExampleCopy copy(example, folder.Path() / "server");
  const ProcessResult run = FillInWriter(example, copy.dataFile, *office);
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectFilled(example, StoredCopy(*office, copy.templateFile, folder.Path() / "server.docx"));
}

// The office dies while a long table fills: the program says that LibreOffice went away.
TEST_F(WriterOfficeTest, SaysSoWhenTheOfficeDiesDuringAFill) {
  const Example house = BundledExamples(TodayUtf8())[0];
  const ExampleCopy copy(house, folder.Path() / "killed");
  std::string data = ReadFileBytes(copy.dataFile);
  const size_t section = data.find("#3\r\n") + 4;
  const std::string row = data.substr(section, data.find("\r\n", section) + 2 - section);
  std::string rows;
  for (int i = 0; i < 3000; ++i) rows += row;
  data.insert(section, rows);
  std::ofstream(copy.dataFile, std::ios::binary | std::ios::trunc) << data;

  ProcessResult run;
  std::thread program([&] { run = FillInWriter(house, copy.dataFile, *office); });
  // Once the document is open and the fill has begun, the office ends as in a crash.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  for (;;) {
    const Reference<css::frame::XModel> document = office->DocumentOf(copy.templateFile);
    if (document.is() && WriterOffice::IsModified(document)) break;
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  office->Kill();
  program.join();
  EXPECT_EQ(run.status, 5) << run.err;
  EXPECT_NE(run.err.find("LibreOffice went away"), std::string::npos) << run.err;
}

// No office answers on the pipe and there is no display: an office started now could show the
// filled document to no one, so none is started and nothing opens; the message points to the
// embedded engine.
TEST(WriterStart, WithoutADisplayStartsNoOfficeAndSaysSo) {
  TempFolder folder;
  const fs::path started = folder.Path() / "soffice.started";
  const SofficeStandIn soffice(folder.Path() / "bin", "touch '" + started.string() + "'\n");
  const NoDisplay noDisplay;
  const Example example = BundledExamples(TodayUtf8())[2];
  const ExampleCopy copy(example, folder.Path() / "object");
  const std::string pipe = "filltest-nodisplay-" + std::to_string(getpid());
  const ProcessResult run =
      FillExample(example, copy.dataFile, {"--engine=writer", "--pipe=" + pipe});
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("could not be shown"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(pipe), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("--engine=docx"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(started)) << "soffice was started";
  // Nothing beside the template: no lock file, no output.
  for (const fs::directory_entry& entry : fs::directory_iterator(copy.templateFile.parent_path())) {
    EXPECT_TRUE(entry.path() == copy.dataFile || entry.path() == copy.templateFile) << entry.path();
  }
}

// No office answers on the pipe: the program starts one with soffice (here through a stand-in
// on the PATH that gives it a private profile and tells its process id) and fills in it.
TEST(WriterStart, StartsAnOfficeWhenNoneAnswersAndLeavesItRunning) {
  if (!SofficeInstalled()) GTEST_SKIP() << "soffice is not installed";
  TempFolder folder;
  const fs::path pidFile = folder.Path() / "office.pid";
  ProcessResult run;
  const Example example = BundledExamples(TodayUtf8())[2];
  const ExampleCopy copy(example, folder.Path() / "object");
  const std::string pipe = "filltest-start-" + std::to_string(getpid());
  {
    const SofficeStandIn soffice(
        folder.Path() / "bin",
        "echo $$ > '" + pidFile.string() + "'\nexec '" + fs::path(SofficePath()).string() +
            "' \"$@\" --nodefault --headless '-env:UserInstallation=file://" +
            (folder.Path() / "profile").string() + "'\n");
    // The user's display; the stand-in starts its office headless all the same.
    const ScopedEnv display("DISPLAY", ":fill-test");
    run = FillExample(example, copy.dataFile, {"--engine=writer", "--pipe=" + pipe});
  }

  pid_t office = 0;
  std::ifstream(pidFile) >> office;
  ASSERT_GT(office, 0) << "soffice was not started: " << run.err;
  // The office runs on after the program; the test stops it: terminate, then its process group.
  struct Stop {
    pid_t office;
    ~Stop() {
      for (int i = 0; i < 100 && kill(office, 0) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      kill(-office, SIGKILL);
    }
  } stop{office};
  const auto local = word::uno_office::LocalContext();
  const auto context = word::uno_office::ResolvePipe(local, pipe);
  ASSERT_TRUE(context.is());
  const Reference<css::frame::XDesktop2> desktop = css::frame::Desktop::create(context);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(kill(office, 0), 0) << "the office ended with the program";
  const Reference<css::frame::XModel> document(desktop->getCurrentComponent(), UNO_QUERY);
  ASSERT_TRUE(document.is());
  EXPECT_TRUE(WriterOffice::IsModified(document));
  WriterOffice::StoreCopy(document, folder.Path() / "stored.docx");
  ExpectFilled(example, folder.Path() / "stored.docx");
  try {
    desktop->terminate();
  } catch (...) {
    // The bridge closes under the call.
  }
}

}  // namespace
}  // namespace testing_support
