// The programs as a user runs them: options, exit statuses, messages, and the trace.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "tests/support/docx_fixture.h"
#include "tests/support/filled_document.h"
#include "tests/support/house_rows.h"
#include "tests/support/process_run.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_support.h"
#include "text/code_page.h"

namespace {

using testing_support::RunProgram;

using testing_support::StartWithDefaultSignals;

TEST(Programs, HelpVersionAndUsageErrors) {
  const testing_support::ProcessResult help = RunProgram(HOUSEFILL, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: housefill [OPTIONS] DATAFILE [FLAG]"), std::string::npos);
  EXPECT_NE(help.out.find("5  the fill stopped at a failure"), std::string::npos);
  for (const char* option : {"\n  --check ", "\n  --strict ", "\n  --  "}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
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

  // A binary chosen by mistake: its first "line" is refused, not read into memory whole.
  testing_support::TempFile binary("obj.txt", std::string(3 << 20, '\x01'));
  const testing_support::ProcessResult longLine =
      RunProgram(OBJECTFILL, {"--trace", binary.PathString()});
  EXPECT_EQ(longLine.status, 4);
  EXPECT_EQ(longLine.err,
            "objectfill: the line is longer than 1 MiB, too long for a data file; is this a "
            "binary file? (reading line 1 of the data file " +
                binary.PathString() + ")\n");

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

// A file saved by Notepad as UTF-8 begins with a byte-order mark, which is no text of its first
// value; it is passed over without a word.
TEST(Programs, CodePageOption) {
  for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
    testing_support::TempFile utf8("obj.txt", mark + "Кадастр\n");
    const testing_support::ProcessResult r =
        RunProgram(OBJECTFILL, {"--trace", "--codepage=UTF-8", utf8.PathString()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Selection.TypeText \"Кадастр\"\n"), std::string::npos)
        << mark.size() << r.out;
    EXPECT_EQ(r.err.find("mark"), std::string::npos) << r.err;
  }
}

TEST(Programs, TextThatXmlCannotHoldStopsTheTraceToo) {
  testing_support::TempFile data("obj.txt", "77:01\nbad \xEF\xBF\xBF here\n");
  const testing_support::ProcessResult r =
      RunProgram(OBJECTFILL, {"--trace", "--codepage=UTF-8", data.PathString()});
  EXPECT_EQ(r.status, 5);
  EXPECT_NE(r.err.find("line 2 of the data file"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("bookmark \"KadUses\": the text holds the character U+FFFF"),
            std::string::npos)
      << r.err;
}

TEST(Programs, DoubleDashEndsTheOptions) {
  testing_support::TempFolder folder;
  const std::filesystem::path data = folder.Path() / "--obj.txt";
  testing_support::WriteFileBytes(data, "77:01\n");
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(folder.Path());
  const testing_support::ProcessResult r = RunProgram(OBJECTFILL, {"--trace", "--", "--obj.txt"});
  std::filesystem::current_path(cwd);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("Connect\nDocuments.Open \"--obj.doc\"\n", 0), 0u) << r.out;
}

using testing_support::ScopedEnv;

// A name copied from Windows (Windows-1251 bytes) fills under a UTF-8 and the C locale; a name
// whose last three characters are Cyrillic loses three characters, not three bytes.
TEST(Programs, FileNamesAreTheFileSystemsBytes) {
  const std::string examples = std::string(FILL_EXAMPLES_DIR) + "/object/";
  const struct {
    const char* locale;
    std::string data;
    std::string output;
  } cases[] = {
      {"C.UTF-8", "\xCF\xEB\xE0\xED.txt", "\xCF\xEB\xE0\xED.filled.docx"},
      {"C", "\xCF\xEB\xE0\xED.txt", "\xCF\xEB\xE0\xED.filled.docx"},
      {"C.UTF-8", "план.тхт", "план.filled.docx"},
  };
  for (const auto& c : cases) {
    testing_support::TempFolder folder;
    const std::filesystem::path data = folder.Path() / c.data;
    std::filesystem::copy_file(examples + "object.txt", data);
    std::filesystem::path templ = data;
    templ.replace_extension(".doc");
    std::filesystem::copy_file(examples + "object.doc", templ);
    const ScopedEnv locale("LC_ALL", c.locale);
    const testing_support::ProcessResult r = RunProgram(OBJECTFILL, {data.string()});
    EXPECT_EQ(r.status, 0) << c.locale << " " << c.data << ": " << r.err;
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / c.output)) << c.locale << " " << c.data;
  }
}

// A name that the file system takes for the output will do: the temporary file beside it has a
// short name of its own. 121 Cyrillic letters make an output name of 254 bytes.
TEST(Programs, TheLongestOutputNamesWillDo) {
  const std::string examples = std::string(FILL_EXAMPLES_DIR) + "/object/";
  for (const int letters : {115, 121}) {
    testing_support::TempFolder folder;
    std::string stem;
    for (int i = 0; i < letters; ++i) stem += "ж";
    std::filesystem::copy_file(examples + "object.txt", folder.Path() / (stem + ".txt"));
    std::filesystem::copy_file(examples + "object.doc", folder.Path() / (stem + ".doc"));
    const ScopedEnv locale("LC_ALL", "C.UTF-8");
    const testing_support::ProcessResult r =
        RunProgram(OBJECTFILL, {(folder.Path() / (stem + ".txt")).string()});
    EXPECT_EQ(r.status, 0) << letters << ": " << r.err;
    EXPECT_EQ(testing_support::FileNamesIn(folder.Path()),
              (std::vector<std::string>{stem + ".doc", stem + ".filled.docx", stem + ".txt"}))
        << letters;
  }
}

// The template, or another document, given where the data file belongs is refused at once,
// in a fill and a check of each program alike: status 4, a message that says what was given
// and names the data file expected, nothing written.
TEST(Programs, ADocumentGivenForTheDataFileIsRefused) {
  const std::string rule =
      " (the template's path is the data file's path less its last three characters, followed "
      "by \"doc\")\n";
  const struct {
    const char* name;
    const char* given;    // the data file given, beside plan.doc
    std::string bytes;    // its bytes; empty: a link to plan.doc; "-": plan.doc itself
    std::string message;  // after "PROGRAM: " and the folder
  } cases[] = {
      {"the template's own name", "plan.doc", "-",
       "@plan.doc is the template, not a data file: give the data file @plan.txt"},
      {"a link to the template", "plan.txt", "",
       "the data file @plan.txt is the template @plan.doc itself, under another name (a link): "
       "give the data file @plan.txt as a file of its own"},
      {"a .docx package", "plan.txt", "PK\x03\x04 the rest of a package",
       "the data file @plan.txt is a ZIP package (such as a .docx document), not a text file: "
       "give the data file of the template @plan.doc"},
      {"a Word 97-2003 document", "plan.txt", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 and more",
       "the data file @plan.txt is an OLE2 compound file (such as a Word 97-2003 document), not a "
       "text file: give the data file of the template @plan.doc"},
      {"a PDF", "plan.txt", "%PDF-1.7\n",
       "the data file @plan.txt is a PDF document, not a text file: give the data file of the "
       "template @plan.doc"},
  };
  const std::string examples = std::string(FILL_EXAMPLES_DIR) + "/";
  const struct {
    const char* program;
    const char* name;
    const char* example;
  } programs[] = {{HOUSEFILL, "housefill", "house/house.doc"},
                  {FLATFILL, "flatfill", "flat/flat.doc"},
                  {OBJECTFILL, "objectfill", "object/object.doc"}};
  for (const auto& p : programs) {
    for (const auto& c : cases) {
      for (const bool check : {false, true}) {
        testing_support::TempFolder folder;
        const std::string at = folder.Path().string() + "/";
        std::filesystem::copy_file(examples + p.example, at + "plan.doc");
        if (c.bytes.empty()) {
          std::filesystem::create_symlink(at + "plan.doc", at + c.given);
        } else if (c.bytes != "-") {
          testing_support::WriteFileBytes(at + c.given, c.bytes);
        }
        const std::vector<std::string> before = testing_support::FileNamesIn(folder.Path());
        std::vector<std::string> args = {at + c.given};
        if (check) args.insert(args.begin(), "--check");
        const testing_support::ProcessResult r = RunProgram(p.program, args);
        std::string message = c.message;
        for (size_t i = message.find('@'); i != std::string::npos; i = message.find('@', i)) {
          message.replace(i, 1, at);
        }
        const std::string where = std::string(p.name) + ", " + c.name + (check ? ", --check" : "");
        EXPECT_EQ(r.status, 4) << where << ": " << r.err;
        EXPECT_EQ(r.err, std::string(p.name) + ": " + message + rule) << where;
        EXPECT_EQ(r.out, "") << where;
        EXPECT_EQ(testing_support::FileNamesIn(folder.Path()), before) << where;
      }
    }
  }
}

// A document given for the data file is refused before any template is opened: where the
// template that its name leads to is missing (plan.docx leads to plan.ddoc), and where it is a
// legacy one that LibreOffice would convert first (a stand-in soffice that must never start).
// The data file to give instead is the document's name with .txt.
TEST(Programs, ADocumentForTheDataFileIsRefusedBeforeAnyTemplateIsOpened) {
  testing_support::TempFolder tools;
  const std::filesystem::path started = tools.Path() / "soffice-started";
  testing_support::WriteFileBytes(tools.Path() / "soffice",
                                  "#!/bin/sh\n: > '" + started.string() + "'\n");
  std::filesystem::permissions(tools.Path() / "soffice", std::filesystem::perms::owner_all);
  const testing_support::ScopedEnv path("PATH", tools.Path().string() + ":/usr/bin:/bin");
  const std::string rule =
      " (the template's path is the data file's path less its last three characters, followed "
      "by \"doc\")\n";
  const std::string zip = "PK\x03\x04 the rest of a package";
  const struct {
    const char* given;    // the data file given
    std::string bytes;    // its bytes
    bool legacyTemplate;  // plan.doc beside it is a Word 97-2003 document
    const char* message;  // after "housefill: " and the folder
  } cases[] = {
      {"plan.docx", zip, false,
       "the data file @plan.docx is a ZIP package (such as a .docx document), not a text file: "
       "give the data file @plan.txt"},
      {"plan.filled.docx", zip, false,
       "the data file @plan.filled.docx is a ZIP package (such as a .docx document), not a text "
       "file: give the data file @plan.txt"},
      {"plan.txt", "{\\rtf1 a document", true,
       "the data file @plan.txt is an RTF document, not a text file: give the data file of the "
       "template @plan.doc"},
  };
  for (const auto& c : cases) {
    for (const bool check : {false, true}) {
      const std::string where = std::string(c.given) + (check ? ", --check" : "");
      testing_support::TempFolder folder;
      const testing_support::ScopedEnv cache("XDG_CACHE_HOME", (folder.Path() / "cache").string());
      const std::string at = folder.Path().string() + "/";
      testing_support::WriteFileBytes(at + c.given, c.bytes);
      if (c.legacyTemplate) {
        testing_support::WriteFileBytes(at + "plan.doc",
                                        testing_support::CompoundFileBytes({"WordDocument"}));
      }
      const std::vector<std::string> before = testing_support::FileNamesIn(folder.Path());
      std::vector<std::string> args = {at + c.given, "1"};
      if (check) args.insert(args.begin(), "--check");
      const testing_support::ProcessResult r = RunProgram(HOUSEFILL, args);
      std::string message = c.message;
      for (size_t i = message.find('@'); i != std::string::npos; i = message.find('@', i)) {
        message.replace(i, 1, at);
      }
      EXPECT_EQ(r.status, 4) << where << ": " << r.err;
      EXPECT_EQ(r.err, "housefill: " + message + rule) << where;
      EXPECT_EQ(testing_support::FileNamesIn(folder.Path()), before) << where;
      EXPECT_FALSE(std::filesystem::exists(started)) << where << ": LibreOffice was started";
    }
  }
}

// A data file that is a pipe keeps its opening waiting for a writer: a missing template is told
// at once all the same (by the fill and by --check), and with the template beside it the fill
// reads the data file from the pipe once a writer comes.
TEST(Programs, AMissingTemplateIsToldWithoutWaitingForAPipeGivenAsTheDataFile) {
  testing_support::TempFolder folder;
  const std::string data = (folder.Path() / "plan.txt").string();
  ASSERT_EQ(mkfifo(data.c_str(), 0600), 0) << std::strerror(errno);
  for (const char* option : {"--force", "--check"}) {
    const testing_support::ProcessResult r =
        testing_support::RunProcess({HOUSEFILL, option, data}, std::chrono::seconds(20));
    EXPECT_FALSE(r.timedOut) << option << ": the run waited for a writer of the pipe";
    EXPECT_EQ(r.status, 3) << option << ": " << r.err;
    EXPECT_EQ(r.err, "housefill: cannot read the template " +
                         (folder.Path() / "plan.doc").string() +
                         ": it does not exist or cannot be opened\n")
        << option;
  }
  const std::string examples = std::string(FILL_EXAMPLES_DIR) + "/house/";
  std::filesystem::copy_file(examples + "house.doc", folder.Path() / "plan.doc");
  const testing_support::ProcessResult filled = testing_support::RunProcess(
      {"sh", "-c", "timeout 20 cat \"$1\" > \"$2\" & exec \"$3\" \"$2\" 1", "sh",
       examples + "house.txt", data, HOUSEFILL},
      std::chrono::seconds(20));
  EXPECT_EQ(filled.status, 0) << filled.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(folder.Path() / "plan.filled.docx"));
}

// An output that names a folder is refused as such, with or without --force, and the folder is
// left as it was.
TEST(Programs, AnOutputThatNamesAFolderIsRefused) {
  testing_support::TempFolder folder;
  const std::string examples = std::string(FILL_EXAMPLES_DIR) + "/object/";
  const std::string data = (folder.Path() / "plan.txt").string();
  std::filesystem::copy_file(examples + "object.txt", data);
  std::filesystem::copy_file(examples + "object.doc", folder.Path() / "plan.doc");
  std::filesystem::create_directory(folder.Path() / "out");
  const std::string out = (folder.Path() / "out").string();
  const std::string missing = (folder.Path() / "missing").string() + "/";
  const struct {
    std::string output;
    bool force;
  } cases[] = {{out + "/", false}, {out + "/", true}, {out, false}, {out, true}, {missing, false}};
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--output=" + c.output, data};
    if (c.force) args.insert(args.begin(), "--force");
    const testing_support::ProcessResult r = RunProgram(OBJECTFILL, args);
    EXPECT_EQ(r.status, 6) << c.output << " " << c.force;
    EXPECT_EQ(r.err, "objectfill: the output " + c.output +
                         " names a folder; the filled document needs a file name\n")
        << c.output << " " << c.force;
    EXPECT_TRUE(std::filesystem::is_empty(out)) << c.output;
    EXPECT_EQ(testing_support::FileNamesIn(folder.Path()),
              (std::vector<std::string>{"out", "plan.doc", "plan.txt"}));
  }
}

TEST(Programs, CheckPassesAMatchingPairAndWritesNothing) {
  testing_support::TempFolder folder;
  for (const char* name : {"house.txt", "house.doc"}) {
    std::filesystem::copy_file(std::string(FILL_EXAMPLES_DIR) + "/house/" + name,
                               folder.Path() / name);
  }
  const std::string data = (folder.Path() / "house.txt").string();
  const testing_support::ProcessResult r = RunProgram(HOUSEFILL, {"--check", data, "1"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "every value of " + data + " would find its place in " +
                       (folder.Path() / "house.doc").string() + "\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                          std::filesystem::directory_iterator()),
            2);
}

// A signal while LibreOffice works, converting a legacy template or making the PDF copy: the
// office it started is ended, its temporary folder removed with what the office put in its
// temporary folder, nothing half written is left, and the program exits with 128 + the
// signal's number.
TEST(Programs, AnInterruptedRunLeavesNothingBehind) {
  testing_support::TempFolder tools;
  testing_support::WriteFileBytes(tools.Path() / "soffice",
                                  "#!/bin/sh\n: > \"${TMPDIR:-/tmp}/lu$$.tmp\"\n"
                                  "echo $$ > \"$(dirname \"$0\")/pid.tmp\"\n"
                                  "mv \"$(dirname \"$0\")/pid.tmp\" \"$(dirname \"$0\")/pid\"\n"
                                  "exec sleep 60\n");
  std::filesystem::permissions(tools.Path() / "soffice", std::filesystem::perms::owner_all);
  struct Case {
    const char* name;
    std::string templateBytes;
    const char* option;
    std::vector<std::string> left;  // what the work folder holds afterwards
  };
  const std::vector<Case> cases = {
      {"a legacy template's conversion",
       testing_support::CompoundFileBytes({"WordDocument"}),
       nullptr,
       {"plan.doc", "plan.txt"}},
      {"the PDF copy",
       testing_support::DocxBytes(testing_support::Paragraph("")),
       "--pdf",
       {"plan.doc", "plan.filled.docx", "plan.txt"}},
  };
  for (const Case& c : cases) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(c.name) + ", signal " + std::to_string(signal));
      testing_support::TempFolder work;
      testing_support::TempFolder temp;
      std::filesystem::remove(tools.Path() / "pid");
      const std::string data = (work.Path() / "plan.txt").string();
      testing_support::WriteFileBytes(data, "77:01\n");
      testing_support::WriteFileBytes(work.Path() / "plan.doc", c.templateBytes);

      std::vector<std::string> args = {OBJECTFILL};
      if (c.option != nullptr) args.push_back(c.option);
      args.push_back(data);
      const pid_t pid = StartWithDefaultSignals(
          args,
          {"PATH=" + tools.Path().string() + ":/usr/bin:/bin", "TMPDIR=" + temp.Path().string()});
      ASSERT_GT(pid, 0);

      std::string officePid;
      for (int i = 0; i < 400 && officePid.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        officePid = testing_support::ReadFileBytes(tools.Path() / "pid");
      }
      ASSERT_FALSE(officePid.empty()) << "the office did not start";
      ::kill(pid, signal);
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
      EXPECT_FALSE(testing_support::RunsAfterAWhile(std::stoi(officePid)))
          << "the office still runs";
      EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
      EXPECT_EQ(testing_support::FileNamesIn(work.Path()), c.left);
    }
  }
}

// SIGTERM while a 30,000-row fill writes its document: what is written so far goes with the
// run. The signal is sent when a file beside the template has bytes in it, the archive being
// written; a run that finished before the signal came is tried again, a few times at most.
// While LibreOffice converts a legacy template or makes the PDF copy, a terminal is told what it
// does and for how long, on one line rewritten in place and ended when it is done; without a
// terminal nothing of it is written, and standard output is the same either way.
TEST(Programs, LibreOfficesWorkShowsOnATerminalOnly) {
  testing_support::TempFolder tools;
  testing_support::WriteFileBytes(
      tools.Path() / "soffice",
      "#!/bin/sh\n[ \"$1\" = --version ] && exec echo LibreOffice 7.4\nsleep 1.5\n"
      "while [ $# -gt 1 ]; do [ \"$1\" = --outdir ] && out=\"$2\"; shift; done\n"
      "case \"$1\" in\n"
      "  *.docx) cp \"$1\" \"$out/document.pdf\" ;;\n"
      "  *) cp \"$(dirname \"$0\")/converted.docx\" \"$out/template.docx\" ;;\n"
      "esac\n");
  std::filesystem::permissions(tools.Path() / "soffice", std::filesystem::perms::owner_all);
  testing_support::WriteFileBytes(tools.Path() / "converted.docx",
                                  testing_support::DocxBytes(testing_support::Paragraph("")));
  const testing_support::ScopedEnv path("PATH", tools.Path().string() + ":/usr/bin:/bin");
  struct Case {
    std::string templateBytes;
    const char* option;
    std::string shown;  // the line, less its seconds, given the template's path
  };
  const std::vector<Case> cases = {
      {testing_support::CompoundFileBytes({"WordDocument"}), "--force",
       "converting the template %s with LibreOffice … "},
      {testing_support::DocxBytes(testing_support::Paragraph("")), "--pdf",
       "making the PDF/A copy with LibreOffice … "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    testing_support::TempFolder work;
    const testing_support::ScopedEnv cache("XDG_CACHE_HOME", (work.Path() / "cache").string());
    const std::string data = (work.Path() / "plan.txt").string();
    const std::string templatePath = (work.Path() / "plan.doc").string();
    testing_support::WriteFileBytes(data, "77:01\n");
    testing_support::WriteFileBytes(templatePath, c.templateBytes);
    std::string shown = c.shown;
    if (const size_t at = shown.find("%s"); at != std::string::npos) {
      shown.replace(at, 2, templatePath);
    }

    const testing_support::ProcessResult terminal =
        testing_support::RunOnTerminal({OBJECTFILL, "--force", c.option, data});
    EXPECT_EQ(terminal.status, 0) << terminal.err;
    EXPECT_NE(terminal.err.find("\r" + shown + "1 s"), std::string::npos) << terminal.err;
    EXPECT_EQ(terminal.err.find("\n" + shown), std::string::npos) << terminal.err;
    const size_t last = terminal.err.rfind(shown);
    EXPECT_NE(terminal.err.find("s\r\n", last), std::string::npos) << terminal.err;

    std::filesystem::remove_all(work.Path() / "cache");
    const testing_support::ProcessResult script =
        RunProgram(OBJECTFILL, {"--force", c.option, data});
    EXPECT_EQ(script.status, 0) << script.err;
    EXPECT_EQ(script.err.find("LibreOffice …"), std::string::npos) << script.err;
    EXPECT_EQ(script.err.find('\r'), std::string::npos) << script.err;
    EXPECT_EQ(script.out, terminal.out);
  }
}

TEST(Programs, ASignalWhileTheDocumentIsWrittenLeavesNothingBehind) {
  testing_support::TempFolder work;
  std::filesystem::copy_file(std::string(FILL_EXAMPLES_DIR) + "/house/house.doc",
                             work.Path() / "house.doc");
  testing_support::WriteFileBytes(
      work.Path() / "house.txt",
      testing_support::HouseDataWithRows(
          testing_support::ReadFileBytes(std::string(FILL_EXAMPLES_DIR) + "/house/house.txt"),
          30'000));
  const std::vector<std::string> inputs = {"house.doc", "house.txt"};
  const auto output = work.Path() / "house.filled.docx";
  bool interrupted = false;
  for (int attempt = 0; attempt < 5 && !interrupted; ++attempt) {
    std::filesystem::remove(output);
    const pid_t pid =
        StartWithDefaultSignals({HOUSEFILL, (work.Path() / "house.txt").string(), "1"});
    ASSERT_GT(pid, 0);
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0) {
      std::error_code error;
      bool writing = false;
      for (const auto& entry : std::filesystem::directory_iterator(work.Path())) {
        const std::string name = entry.path().filename().string();
        writing = writing || (std::find(inputs.begin(), inputs.end(), name) == inputs.end() &&
                              std::filesystem::file_size(entry.path(), error) > 0 && !error);
      }
      if (writing) {
        ::kill(pid, SIGTERM);
        ended = ::waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(ended, pid);
    ASSERT_TRUE(WIFEXITED(status));
    const std::vector<std::string> left = testing_support::FileNamesIn(work.Path());
    if (WEXITSTATUS(status) == 128 + SIGTERM && left == inputs) {
      interrupted = true;
    } else {
      // The document was written whole before the signal came.
      EXPECT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 128 + SIGTERM)
          << WEXITSTATUS(status);
      EXPECT_EQ(left, (std::vector<std::string>{"house.doc", "house.filled.docx", "house.txt"}));
      EXPECT_EQ(testing_support::ReadParts(testing_support::ReadFileBytes(output))
                    .count("word/document.xml"),
                1u);
    }
  }
  EXPECT_TRUE(interrupted) << "no run was ended while its document was written";
}

// The house example, its line (from 1) replaced by value, in a folder of its own as NAME.txt
// beside NAME.doc, in the charset given (nullptr: Windows-1251 as it is; a line that the
// charset cannot hold reads "-").
std::string HouseExampleIn(const testing_support::TempFolder& folder, const std::string& name,
                           size_t line, const std::string& value, const char* charset) {
  const std::string example = std::string(FILL_EXAMPLES_DIR) + "/house/house";
  const std::string original = testing_support::ReadFileBytes(example + ".txt");
  std::string data;
  size_t number = 0;
  for (size_t start = 0; start < original.size(); ++number) {
    const size_t end = original.find("\r\n", start);
    std::string text = original.substr(start, end - start);
    start = end == std::string::npos ? original.size() : end + 2;
    if (number + 1 == line) {
      data += value + "\r\n";
      continue;
    }
    const std::u16string wide = testing_support::Windows1251().ToUtf16(text + "\r\n");
    if (charset == nullptr) {
      data += text + "\r\n";
    } else if (std::string_view(charset) == "UTF-16LE") {
      for (char16_t unit : wide)
        data += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    } else {
      try {
        data += text::CodePage(charset).FromUtf16(wide);
      } catch (const text::CodePageError&) {
        data += "-\r\n";
      }
    }
  }
  const std::string path = (folder.Path() / (name + ".txt")).string();
  testing_support::WriteFileBytes(path, data);
  std::filesystem::copy_file(example + ".doc", folder.Path() / (name + ".doc"));
  return path;
}

// What a data file holds reaches the terminal as it reads, never as a control: an escape
// sequence that would retitle the window or clear the screen, a C1 control, a bidi mark, in a
// value or in the data file's name, in the fill's and the check's lines alike.
TEST(Programs, OutsideTextNeverReachesTheTerminalAsAControl) {
  const struct {
    const char* name;
    const char* codePage;  // --codepage and the data file's; nullptr: Windows-1251
    const char* fileName;
    size_t line;
    std::string value;
    std::string shown;  // what the lines show of it
  } cases[] = {
      {"escapes in a line that must be an integer", nullptr, "plan", 3, "\x1B]0;owned\x07\x1B[2J",
       "'<U+001B>]0;owned<U+0007><U+001B>[2J' is not a valid integer value"},
      {"a C1 control read as UTF-8", "UTF-8", "plan", 3,
       "\xC2\x9B"
       "8m",
       "'<U+009B>8m' is not a valid integer value"},
      {"a C1 control read as ISO-8859-5", "ISO-8859-5", "plan", 3,
       "\x9B"
       "8m",
       "'<U+009B>8m' is not a valid integer value"},
      {"a bidi mark in a cadastral number", "UTF-8", "plan", 19,
       "\xE2\x80\x8E"
       "77:05:0004003:1547",
       "<U+200E>77:05:0004003:1547 is not a cadastral number (the district has 2 digits)"},
      {"escapes in the data file's name", nullptr, "plan\x1B]0;owned\x07", 2, "work",
       "plan<U+001B>]0;owned<U+0007>"},
      {"escapes in the code page's name", "KOI8\x1B]0;owned\x07", "plan", 2, "work",
       "unknown code page: KOI8<U+001B>]0;owned<U+0007>"},
  };
  for (const auto& c : cases) {
    testing_support::TempFolder folder;
    const std::string path = HouseExampleIn(folder, c.fileName, c.line, c.value, c.codePage);
    std::vector<std::string> options;
    if (c.codePage != nullptr) options.push_back(std::string("--codepage=") + c.codePage);
    for (const bool check : {false, true}) {
      std::vector<std::string> args = options;
      if (check) args.push_back("--check");
      args.insert(args.end(), {path, "1"});
      const testing_support::ProcessResult r = RunProgram(HOUSEFILL, args);
      const std::string said = r.out + r.err;
      const std::string where = std::string(c.name) + (check ? ", --check: " : ": ") + said;
      EXPECT_NE(said.find(c.shown), std::string::npos) << where;
      for (const std::string_view control : {"\x1B", "\x07", "\xC2\x9B", "\x9B", "\xE2\x80\x8E"}) {
        EXPECT_EQ(said.find(control), std::string::npos) << where;
      }
    }
  }
}

// A byte-order mark names the data file's charset: a file that an editor saved as UTF-8 with
// its mark is read as UTF-8 without --codepage, and a UTF-16 one is refused with the way out.
// A UTF-8 file without the mark, read in the default code page, is a finding of the check
// and a note of the fill, which name --codepage=UTF-8.
TEST(Programs, AByteOrderMarkNamesTheDataFilesCharset) {
  const std::string utf8Mark = "\xEF\xBB\xBF";
  const std::string name = "Смирнова Ольга Викторовна";
  const struct {
    const char* name;
    const char* codePage;  // the data file's charset
    std::string mark;
    std::vector<std::string> options;
    int checkStatus;
    int fillStatus;
    std::string said;  // a line of the check or the fill, "@" for the data file
    bool garbled;      // the document holds the letters as other letters
  } cases[] = {
      {"UTF-8 with its mark", "UTF-8", utf8Mark, {}, 0, 0, "", false},
      {"UTF-8 with its mark, --codepage=1251",
       "UTF-8",
       utf8Mark,
       {"--codepage=WINDOWS-1251"},
       0,
       0,
       "note: the data file @ begins with the UTF-8 byte-order mark: it is read as UTF-8, not in "
       "the code page WINDOWS-1251 that --codepage names",
       false},
      {"UTF-8 without the mark",
       "UTF-8",
       "",
       {},
       1,
       0,
       "the data file @ reads as UTF-8 text (all its letters beyond ASCII are valid UTF-8), but "
       "it is read in the default code page WINDOWS-1251, in which they are other letters; a "
       "UTF-8 data file needs --codepage=UTF-8",
       true},
      {"UTF-8 without the mark, named", "UTF-8", "", {"--codepage=UTF-8"}, 0, 0, "", false},
      {"Windows-1251", nullptr, "", {}, 0, 0, "", false},
      {"UTF-16 with its mark",
       "UTF-16LE",
       "\xFF\xFE",
       {},
       4,
       4,
       "the data file @ is UTF-16 text (it begins with a UTF-16 byte-order mark), which the "
       "programs do not read: save it as Windows-1251 or UTF-8",
       false},
  };
  for (const auto& c : cases) {
    testing_support::TempFolder folder;
    const std::string path = HouseExampleIn(folder, "plan", 1, "", c.codePage);
    testing_support::WriteFileBytes(path, c.mark + testing_support::ReadFileBytes(path));
    std::string said = c.said;
    if (const size_t at = said.find('@'); at != std::string::npos) said.replace(at, 1, path);
    for (const bool check : {true, false}) {
      std::vector<std::string> args = c.options;
      if (check) args.push_back("--check");
      args.insert(args.end(), {path, "1"});
      const testing_support::ProcessResult r = RunProgram(HOUSEFILL, args);
      const std::string where =
          std::string(c.name) + (check ? ", --check: " : ": ") + r.out + r.err;
      EXPECT_EQ(r.status, check ? c.checkStatus : c.fillStatus) << where;
      if (said.empty()) {
        EXPECT_EQ(r.err, "") << where;
      } else {
        EXPECT_NE((r.out + r.err).find(said), std::string::npos) << where;
      }
    }
    if (c.fillStatus != 0) continue;
    const testing_support::FilledDocument document(folder.Path() / "plan.filled.docx");
    bool named = false;
    for (const pugi::xml_node& p : document.Paragraphs()) {
      named = named || testing_support::Text(p).find(name) != std::string::npos;
    }
    EXPECT_EQ(named, !c.garbled) << c.name;
  }
}

}  // namespace
