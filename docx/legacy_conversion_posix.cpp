/*
 * Turns a legacy template's bytes into .docx bytes by running soffice, found on the PATH, inside a
 * private temporary folder. ConvertLegacyDocument makes a TempFolder holding a copy of the input
 * and the out, profile and tmp folders and a log file, then hands the command to Run. Run starts
 * soffice in a process group of its own and polls it until it exits or the deadline passes. A
 * negative status, an exit other than 0 or a missing result each become a PackageError, the last
 * two with the tail of the log. The folder and everything in it go when TempFolder is destroyed on
 * return or on a throw.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "docx/docx_error.h"
#include "docx/legacy_conversion.h"
#include "system/interruption.h"
#include "system/process.h"

namespace docx {
namespace {

namespace fs = std::filesystem;

// soffice on the PATH, or an empty path.
fs::path FindOnPath(const char* program) {
  // An unset PATH is read as empty, so no folder is checked and the result is an empty path.
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "";
  while (true) {
    // Each folder is the text up to the next colon. For PATH "/usr/bin:/bin" it checks
    // /usr/bin/soffice, then /bin/soffice. Empty entries, as in "a::b", are skipped rather than
    // taken as the current folder.
    const size_t colon = rest.find(':');
    const std::string folder(rest.substr(0, colon));
    if (!folder.empty()) {
      const fs::path candidate = fs::path(folder) / program;
      // X_OK also passes for a searchable directory, hence the is_directory check.
      if (::access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate)) return candidate;
    }
    // No colon left means the last folder has just been checked.
    if (colon == std::string_view::npos) return {};
    rest.remove_prefix(colon + 1);
  }
}

// A file URL for a local folder: every byte outside the unreserved set is percent-encoded.
std::string FileUrl(const fs::path& folder) {
  static const char* hex = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : folder.string()) {
    // The kept bytes pass through as they are; any other byte becomes %XY from its two nibbles.
    // For example, a space (0x20) becomes %20 and byte 0xC3 becomes %C3.
    if (std::isalnum(c) != 0 || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  return url;
}

// A fresh private folder, removed with the object (and by an interrupted run).
class TempFolder {
 public:
  // cleanup_ is declared before path_, so it is built first and path_ can copy the name it made;
  // reordering the members would read an unbuilt object.
  TempFolder()
      : cleanup_([] {
          // mkdtemp replaces the XXXXXX in place in the string's own buffer, which is writable
          // through data().
          std::string pattern = (fs::temp_directory_path() / "fill-convert-XXXXXX").string();
          if (::mkdtemp(pattern.data()) == nullptr) {
            throw PackageError(
                i18n::Tr("cannot make a temporary folder for converting the template"));
          }
          return pattern;
        }),
        path_(cleanup_.Path()) {}
  ~TempFolder() {
    // Errors are dropped so that the destructor never throws, even while an exception is
    // unwinding.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  sys::InterruptCleanupPath cleanup_;
  fs::path path_;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty string, so a missing log yields an empty tail
  // rather than an error.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string LastLines(const std::string& log) {
  // Only the last 400 bytes are kept. Trailing line ends are dropped and the others become spaces,
  // so "a\nb\n" gives "a b" for a one-line message.
  std::string text = log.size() > 400 ? log.substr(log.size() - 400) : log;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// Runs the argument vector in a process group of its own, output to log and its temporary files
// in tmp; the exit status, or -1 when the time limit ran out and the group was stopped.
int Run(const std::vector<std::string>& args, const fs::path& log, const fs::path& tmp,
        std::chrono::seconds timeLimit) {
  sys::ProcessStart start;
  start.arguments = args;
  start.outputPath = log.string();
  start.unblockSignals = true;
  // TMPDIR points into the temporary folder, so the office's own temporary files are removed with
  // it.
  start.environment = {"TMPDIR=" + tmp.string()};
  pid_t pid = 0;
  // StartProcess returns an error number, shown with strerror; the lambda's pid is the process
  // group that the guard holds.
  const sys::InterruptCleanupGroup office([&] {
    const int spawned = sys::StartProcess(start, pid);
    if (spawned != 0) {
      throw PackageError(i18n::Tr("cannot start LibreOffice: %1", {std::strerror(spawned)}));
    }
    return static_cast<int>(pid);
  });

  const auto deadline = std::chrono::steady_clock::now() + timeLimit;
  for (;;) {
    int status = 0;
    // WNOHANG makes this a poll, so the deadline can be checked between tries every 50 ms.
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      ::kill(-pid, SIGKILL);  // anything it left behind in its group
      // A death by signal is reported as a shell does, 128 plus the signal: SIGSEGV (11) gives
      // 139.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // A waitpid failure other than an interruption is reported as 127.
    if (done < 0 && errno != EINTR) return 127;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      // -1 cannot be confused with an exit status (0 to 255) or with 128 plus a signal, so callers
      // test for a negative value alone.
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

std::string ConvertLegacyDocument(const std::string& bytes, LegacyKind kind,
                                  const std::string& shownName, std::chrono::seconds timeLimit) {
  const std::string what = LegacyKindText(kind);
  const fs::path soffice = FindOnPath("soffice");
  if (soffice.empty()) {
    throw PackageError(
        i18n::Tr("the template %1 is %2, not a .docx package; the embedded engine "
                 "reads it only through LibreOffice, which is not installed (no "
                 "soffice on the PATH). Install LibreOffice, or open the template "
                 "in Word or LibreOffice and save it in the Word format (.docx) "
                 "under the same name",
                 {shownName, what}));
  }

  TempFolder temp;
  // soffice names its result after the input's stem, so the input is always named "template" and
  // the result is looked for as out/template.docx.
  const fs::path input = temp.Path() / (kind == LegacyKind::kRtf ? "template.rtf" : "template.doc");
  const fs::path output = temp.Path() / "out";
  const fs::path profile = temp.Path() / "profile";
  const fs::path log = temp.Path() / "soffice.log";
  // The office's own temporary files (lu*.tmp) go with the folder, also when it is killed.
  const fs::path tmp = temp.Path() / "tmp";
  // These overloads throw std::filesystem::filesystem_error on failure.
  fs::create_directory(output);
  fs::create_directory(profile);
  fs::create_directory(tmp);
  {
    std::ofstream out(input, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      throw PackageError(i18n::Tr("cannot write a temporary copy of the template %1", {shownName}));
    }
  }

  // The profile is given as a file URL into the temporary folder, so the user's own profile is
  // neither used nor changed.
  const int status = Run({soffice.string(), "-env:UserInstallation=" + FileUrl(profile),
                          "--headless", "--norestore", "--nologo", "--nolockcheck", "--convert-to",
                          "docx", "--outdir", output.string(), input.string()},
                         log, tmp, timeLimit);
  if (status < 0) {
    throw PackageError(
        i18n::Tr("LibreOffice could not convert the template %1 (%2): it did not "
                 "finish within %3 seconds and was stopped",
                 {shownName, what, std::to_string(timeLimit.count())}));
  }
  const fs::path converted = output / "template.docx";
  std::error_code missing;
  // An exit status of 0 without the file is also a failure; its message then shows status 0.
  if (status != 0 || !fs::is_regular_file(converted, missing)) {
    throw PackageError(
        i18n::Tr("LibreOffice could not convert the template %1 (%2): soffice "
                 "exited with status %3: %4",
                 {shownName, what, std::to_string(status), LastLines(ReadFile(log))}));
  }
  // The result is read before return, while temp still exists; its destructor runs afterwards.
  return ReadFile(converted);
}

}  // namespace docx
