// The programs as a user runs them: options, exit statuses, messages, and the trace.
#include <gtest/gtest.h>

#include "tests/process_run.h"
#include "tests/test_support.h"

namespace {

// Runs a program with the arguments, no shell, standard input closed.
testing_support::ProcessResult RunProgram(const std::string& program,
                                          std::vector<std::string> args) {
  args.insert(args.begin(), program);
  return testing_support::RunProcess(args);
}

TEST(Programs, HelpVersionAndUsageErrors) {
  const testing_support::ProcessResult help = RunProgram(HOUSEFILL, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: housefill [OPTIONS] DATAFILE [FLAG]"), std::string::npos);
  EXPECT_NE(help.out.find("5  the fill stopped at a failure"), std::string::npos);
  EXPECT_NE(RunProgram(OBJECTFILL, {"--help"}).out.find("DATAFILE\n"), std::string::npos);
  // The version, then what this build fills with: always the engine, Writer when built with it.
  const std::string version = RunProgram(FLATFILL, {"--version"}).out;
  EXPECT_EQ(version.rfind("flatfill " FILL_VERSION "\nFills with:\n", 0), 0u) << version;
  EXPECT_NE(version.find("(--engine=docx, the default)\n"), std::string::npos) << version;
  EXPECT_EQ(version.find("(--engine=writer)\n") != std::string::npos, bool(FILL_WRITER_BUILT))
      << version;

  const testing_support::ProcessResult bad = RunProgram(FLATFILL, {"--colour", "x.txt"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "flatfill: unknown option --colour (see --help)\n");
  const testing_support::ProcessResult codePage =
      RunProgram(FLATFILL, {"--codepage=KOI9", "--trace", "x.txt"});
  EXPECT_EQ(codePage.status, 2);
  EXPECT_EQ(codePage.err, "flatfill: unknown code page: KOI9\n");
}

TEST(Programs, TracePrintsTheWholeFillInUtf8) {
  const std::string data = std::string(FILL_TEST_DATA_DIR) + "/object.txt";
  const testing_support::ProcessResult r = RunProgram(OBJECTFILL, {"--trace", data});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string templatePath = data.substr(0, data.size() - 3) + "doc";
  EXPECT_EQ(r.out.rfind("Connect\nDocuments.Open \"" + templatePath + "\"\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("Bookmarks(\"Docum\").Select\nSelection.TypeText \"Выписка из ЕГРН"),
            std::string::npos);
  EXPECT_NE(r.out.find("Selection.TypeText \"0,35\"\n"), std::string::npos);
}

TEST(Programs, FailuresAreReportedWithTheirStatus) {
  const testing_support::ProcessResult missing =
      RunProgram(HOUSEFILL, {"--trace", "/nonexistent/house.txt", "1"});
  EXPECT_EQ(missing.status, 4);
  EXPECT_EQ(missing.err, "housefill: File not found: /nonexistent/house.txt\n");

  testing_support::TempFile bad("house.txt", "1\r\nвид\r\nодин\r\n");
  const testing_support::ProcessResult layout =
      RunProgram(HOUSEFILL, {"--trace", bad.PathString()});
  EXPECT_EQ(layout.status, 5);
  EXPECT_NE(layout.err.find("line 3 of the data file " + bad.PathString()), std::string::npos);
  EXPECT_NE(layout.out.find("Bookmarks(\"ViewWork\").Range.InsertAfter"), std::string::npos);
}

TEST(Programs, EarlyEndIsASuccessWithANote) {
  testing_support::TempFile shortFile("obj.txt", "77:01:1\r\n");
  const testing_support::ProcessResult r =
      RunProgram(OBJECTFILL, {"--trace", shortFile.PathString()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err.rfind("objectfill: note: the fill ended at line 14 of the data file", 0), 0u)
      << r.err;
}

TEST(Programs, CodePageOption) {
  testing_support::TempFile utf8("obj.txt", "Кадастр\n");
  const testing_support::ProcessResult r =
      RunProgram(OBJECTFILL, {"--trace", "--codepage=UTF-8", utf8.PathString()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Selection.TypeText \"Кадастр\""), std::string::npos);
}

}  // namespace
