// LibreOffice's runs as the programs make them, in the environments that users' machines, batch
// jobs and service managers give: a run ends with the program however the program ends, under
// a parent that ignores SIGCHLD, with any TMPDIR, and its line on a terminal fits the terminal
// and is always ended. A stand-in soffice plays the office.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "tests/support/docx_fixture.h"
#include "tests/support/process_run.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::ScopedEnv;
using testing_support::TempFolder;
using testing_support::WriteFileBytes;

// A stand-in soffice, steered by marker files beside it: "hang" starts a worker of its own (as
// oosplash starts soffice.bin), names it in "worker" and waits for it; "slow" takes 1.5 s;
// "fail" prints escapes and fails; "interrupt" sends SIGINT to the program after 1.5 s (the topmost
// objectfill above it: the program's keeper of the office stands between). Otherwise it converts at
// once: a .docx into its PDF (a copy), anything else into converted.docx.
class StandInOffice {
 public:
  StandInOffice() {
    WriteFileBytes(
        Bin() / "soffice",
        "#!/bin/sh\ndir=$(dirname \"$0\")\n[ \"$1\" = --version ] && exec echo LibreOffice 7.4\n"
        "printf '%s\\n' \"$@\" > \"$dir/args\"\n"
        "if [ -e \"$dir/hang\" ]; then\n"
        "  sleep 60 & echo $! > \"$dir/worker.tmp\"; mv \"$dir/worker.tmp\" \"$dir/worker\"\n"
        "  wait; exit 0\nfi\n"
        "[ -e \"$dir/fail\" ] && { printf 'Error: \\033]0;owned\\007 \\302\\233\\n'; exit 1; }\n"
        "[ -e \"$dir/slow\" ] && sleep 1.5\n"
        "if [ -e \"$dir/interrupt\" ]; then\n"
        "  sleep 1.5; p=$PPID\n"
        "  parent() { cut -d' ' -f4 \"/proc/$1/stat\"; }\n"
        "  while [ \"$(cat /proc/$(parent $p)/comm)\" = objectfill ]; do p=$(parent $p); done\n"
        "  kill -INT \"$p\"; sleep 10\nfi\n"
        "while [ $# -gt 1 ]; do [ \"$1\" = --outdir ] && out=\"$2\"; shift; done\n"
        "case \"$1\" in\n"
        "  *.docx) cp \"$1\" \"$out/document.pdf\" ;;\n"
        "  *) cp \"$dir/converted.docx\" \"$out/template.docx\" ;;\n"
        "esac\n");
    fs::permissions(Bin() / "soffice", fs::perms::owner_all);
    WriteFileBytes(Bin() / "converted.docx",
                   testing_support::DocxBytes(testing_support::Paragraph("")));
  }
  fs::path Bin() const { return folder_.Path(); }
  std::string Path() const { return Bin().string() + ":/usr/bin:/bin"; }
  void Mark(const char* marker) const { WriteFileBytes(Bin() / marker, ""); }
  std::string Args() const { return ReadFileBytes(Bin() / "args"); }

 private:
  TempFolder folder_;
};

// An object data file and its template (a .docx, or a Word 97-2003 document) in a folder.
struct Work {
  explicit Work(bool legacy, const std::string& folderName = "work")
      : folder(top.Path() / folderName) {
    fs::create_directories(folder);
    WriteFileBytes(data, "77:01\n");
    WriteFileBytes(folder / "plan.doc",
                   legacy ? testing_support::CompoundFileBytes({"WordDocument"})
                          : testing_support::DocxBytes(testing_support::Paragraph("")));
  }
  TempFolder top;
  fs::path folder;
  fs::path data = folder / "plan.txt";
  ScopedEnv cache{"XDG_CACHE_HOME", (top.Path() / "cache").string()};
};

TEST(OfficeRuns, AProgramKilledDuringTheCopyLeavesNoOfficeAndItsFolderGoesWithTheNextRun) {
  const StandInOffice office;
  const Work work(false);
  const TempFolder temp;
  office.Mark("hang");
  const pid_t pid = testing_support::StartWithDefaultSignals(
      {OBJECTFILL, "--pdf", work.data.string()},
      {"PATH=" + office.Path(), "TMPDIR=" + temp.Path().string()});
  ASSERT_GT(pid, 0);
  std::string worker;
  for (int i = 0; i < 400 && worker.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    worker = ReadFileBytes(office.Bin() / "worker");
  }
  ASSERT_FALSE(worker.empty()) << "the office did not start";
  ::kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_FALSE(testing_support::RunsAfterAWhile(std::stoi(worker))) << "the office still runs";
  EXPECT_FALSE(fs::is_empty(temp.Path())) << "the killed run's folder is left for a later run";

  fs::remove(office.Bin() / "hang");
  const ScopedEnv tmp("TMPDIR", temp.Path().string());
  const ScopedEnv path("PATH", office.Path());
  const testing_support::ProcessResult next =
      testing_support::RunProgram(OBJECTFILL, {"--pdf", "--force", work.data.string()});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_TRUE(fs::exists(work.folder / "plan.filled.pdf"));
  EXPECT_EQ(testing_support::FileNamesIn(temp.Path()), std::vector<std::string>{});
}

// A parent that ignores SIGCHLD passes that on: the office's end is still seen, its work kept.
TEST(OfficeRuns, RunUnderAParentThatIgnoresSigchld) {
  if (!testing_support::OnPath("perl")) GTEST_SKIP() << "perl is not installed";
  const StandInOffice office;
  const ScopedEnv path("PATH", office.Path());
  for (const bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "a legacy template" : "the PDF copy");
    const Work work(legacy);
    const testing_support::ProcessResult run =
        testing_support::RunProcess({"perl", "-e", "$SIG{CHLD} = 'IGNORE'; exec @ARGV or die",
                                     OBJECTFILL, "--pdf", work.data.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(work.folder / "plan.filled.pdf")) << run.err;
  }
}

// The temporary folder: a relative one made absolute (LibreOffice is given absolute paths
// only), one that cannot be used named at once.
TEST(OfficeRuns, TheTemporaryFolderIsAbsoluteOrNamedAsUnusable) {
  const StandInOffice office;
  const ScopedEnv path("PATH", office.Path());
  const Work work(false);
  WriteFileBytes(work.top.Path() / "a-file", "");
  struct Case {
    const char* tmpdir;  // relative to the current folder, the work's top folder
    int status;
    std::string said;  // what standard error says
  };
  const std::vector<Case> cases = {
      {"tmp", 0, ""},
      {"missing", 3, (work.top.Path() / "missing").string() + " (TMPDIR)"},
      {"a-file", 3, "it is not a folder"},
  };
  fs::create_directory(work.top.Path() / "tmp");
  const fs::path before = fs::current_path();
  fs::current_path(work.top.Path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tmpdir);
    const testing_support::ProcessResult run =
        testing_support::RunProcess({"env", std::string("TMPDIR=") + c.tmpdir, OBJECTFILL, "--pdf",
                                     "--force", work.data.string()});
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  }
  fs::current_path(before);
  EXPECT_NE(office.Args().find("--outdir\n" + work.top.Path().string() + "/tmp/fill-convert-"),
            std::string::npos)
      << office.Args();
  EXPECT_TRUE(fs::is_empty(work.top.Path() / "tmp"));
}

// What the office prints when it fails, quoted in the program's message, reaches the terminal
// as it reads, never as a control: for a legacy template's conversion and for the PDF copy.
TEST(OfficeRuns, TheOfficesOwnWordsAreShownNeverAsControls) {
  const StandInOffice office;
  const ScopedEnv path("PATH", office.Path());
  const ScopedEnv locale("LC_ALL", "C.UTF-8");
  office.Mark("fail");
  for (const bool legacy : {true, false}) {
    SCOPED_TRACE(legacy ? "a legacy template" : "the PDF copy");
    const Work work(legacy);
    const testing_support::ProcessResult run =
        testing_support::RunProgram(OBJECTFILL, {"--pdf", work.data.string()});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("exited with status 1: Error: <U+001B>]0;owned<U+0007> <U+009B>"),
              std::string::npos)
        << run.err;
    for (const std::string_view control : {"\x1B", "\x07", "\xC2\x9B"}) {
      EXPECT_EQ(run.err.find(control), std::string::npos) << run.err;
    }
  }
}

// The columns that a text takes on a terminal: its UTF-8 characters.
size_t Columns(const std::string& text) {
  size_t columns = 0;
  for (unsigned char c : text) columns += (c & 0xC0) != 0x80 ? 1 : 0;
  return columns;
}

// On a terminal 60 columns wide, the line that names a template in a long Cyrillic folder is cut
// to 59 columns at every rewrite (not to 59 bytes, and never wrapping onto a new row), and ended
// with a line break, also when SIGINT ends the program while it is shown.
TEST(OfficeRuns, TheLineOnATerminalFitsItAndIsAlwaysEnded) {
  const StandInOffice office;
  const ScopedEnv path("PATH", office.Path());
  const ScopedEnv locale("LC_ALL", "C.UTF-8");
  struct Case {
    const char* marker;
    int status;
  };
  for (const Case& c : {Case{"slow", 0}, Case{"interrupt", 128 + SIGINT}}) {
    SCOPED_TRACE(c.marker);
    fs::remove(office.Bin() / "slow");
    office.Mark(c.marker);
    const Work work(true, "папка с очень длинным именем для шаблонов кадастрового инженера");
    const testing_support::ProcessResult run = testing_support::RunOnTerminal(
        {OBJECTFILL, work.data.string()}, std::chrono::seconds(60), 60);
    EXPECT_EQ(run.status, c.status) << run.err;
    size_t rewrites = 0;
    for (size_t at = run.err.find('\r'); at != std::string::npos; at = run.err.find('\r', at + 1)) {
      const size_t end = run.err.find_first_of("\r\n", at + 1);
      const std::string shown = run.err.substr(at + 1, end - at - 1);
      if (!shown.starts_with("converting the template")) continue;
      ++rewrites;
      EXPECT_EQ(Columns(shown), 59u) << shown;
    }
    EXPECT_GT(rewrites, 0u) << run.err;
    EXPECT_TRUE(run.err.ends_with("\r\n")) << run.err;
  }
}

}  // namespace
