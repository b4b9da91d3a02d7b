// The programs as a user runs them: options, exit statuses, messages, and the trace.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/test_support.h"

namespace {

struct Result {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a program with the arguments (each quoted for the shell; the tests' own paths only).
Result RunProgram(const std::string& program, const std::vector<std::string>& args) {
  testing_support::TempFile out("out.txt", "");
  const std::string errPath = out.PathString() + ".err";
  std::string command = "'" + program + "'";
  for (const auto& a : args) command += " '" + a + "'";
  command += " >'" + out.PathString() + "' 2>'" + errPath + "' </dev/null";
  Result result;
  const int raw = std::system(command.c_str());
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = Slurp(out.PathString());
  result.err = Slurp(errPath);
  return result;
}

TEST(Programs, HelpVersionAndUsageErrors) {
  const Result help = RunProgram(HOUSEFILL, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: housefill [OPTIONS] DATAFILE [FLAG]"), std::string::npos);
  EXPECT_NE(help.out.find("5  the fill stopped at a failure"), std::string::npos);
  EXPECT_NE(RunProgram(OBJECTFILL, {"--help"}).out.find("DATAFILE\n"), std::string::npos);
  EXPECT_EQ(RunProgram(FLATFILL, {"--version"}).out, "flatfill 1.0.0\n");

  const Result bad = RunProgram(FLATFILL, {"--colour", "x.txt"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "flatfill: unknown option --colour (see --help)\n");
  const Result codePage = RunProgram(FLATFILL, {"--codepage=KOI9", "--trace", "x.txt"});
  EXPECT_EQ(codePage.status, 2);
  EXPECT_EQ(codePage.err, "flatfill: unknown code page: KOI9\n");
}

TEST(Programs, TracePrintsTheWholeFillInUtf8) {
  const std::string data = std::string(FILL_TEST_DATA_DIR) + "/object.txt";
  const Result r = RunProgram(OBJECTFILL, {"--trace", data});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string templatePath = data.substr(0, data.size() - 3) + "doc";
  EXPECT_EQ(r.out.rfind("Connect\nDocuments.Open \"" + templatePath + "\"\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("Bookmarks(\"Docum\").Select\nSelection.TypeText \"Выписка из ЕГРН"),
            std::string::npos);
  EXPECT_NE(r.out.find("Selection.TypeText \"0,35\"\n"), std::string::npos);
}

TEST(Programs, FailuresAreReportedWithTheirStatus) {
  const Result missing = RunProgram(HOUSEFILL, {"--trace", "/nonexistent/house.txt", "1"});
  EXPECT_EQ(missing.status, 4);
  EXPECT_EQ(missing.err, "housefill: File not found: /nonexistent/house.txt\n");

  testing_support::TempFile bad("house.txt", "1\r\nвид\r\nодин\r\n");
  const Result layout = RunProgram(HOUSEFILL, {"--trace", bad.PathString()});
  EXPECT_EQ(layout.status, 5);
  EXPECT_NE(layout.err.find("line 3 of the data file " + bad.PathString()), std::string::npos);
  EXPECT_NE(layout.out.find("Bookmarks(\"ViewWork\").Range.InsertAfter"), std::string::npos);
}

TEST(Programs, EarlyEndIsASuccessWithANote) {
  testing_support::TempFile shortFile("obj.txt", "77:01:1\r\n");
  const Result r = RunProgram(OBJECTFILL, {"--trace", shortFile.PathString()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err.rfind("objectfill: note: the fill ended at line 14 of the data file", 0), 0u)
      << r.err;
}

TEST(Programs, CodePageOption) {
  testing_support::TempFile utf8("obj.txt", "Кадастр\n");
  const Result r = RunProgram(OBJECTFILL, {"--trace", "--codepage=UTF-8", utf8.PathString()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Selection.TypeText \"Кадастр\""), std::string::npos);
}

}  // namespace
