#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include "docx/office/office_conversion.h"
#include "system/interruption.h"
#include "system/process.h"
#include "system/program_path.h"

namespace docx {
namespace {

namespace fs = std::filesystem;

// A file URL for a local folder: every byte outside the unreserved set is percent-encoded.
std::string FileUrl(const fs::path& folder) {
  static const char* hex = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : folder.string()) {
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
  TempFolder()
      : cleanup_([] {
          std::string pattern = (fs::temp_directory_path() / "fill-convert-XXXXXX").string();
          if (::mkdtemp(pattern.data()) == nullptr) {
            throw PackageError(i18n::Tr("cannot make a temporary folder for LibreOffice"));
          }
          return pattern;
        }),
        path_(cleanup_.Path()) {}
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  sys::InterruptCleanupPath cleanup_;
  fs::path path_;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string LastLines(const std::string& log) {
  std::string text = log.size() > 400 ? log.substr(log.size() - 400) : log;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// Runs the argument vector in a process group of its own, output to log and its temporary
// files in tmp; the exit status, or -1 when the time limit ran out and the group was stopped.
int Run(const std::vector<std::string>& args, const fs::path& log, const fs::path& tmp,
        std::chrono::seconds timeLimit) {
  sys::ProcessStart start;
  start.arguments = args;
  start.outputPath = log.string();
  start.unblockSignals = true;
  start.environment = {"TMPDIR=" + tmp.string()};
  pid_t pid = 0;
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
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      ::kill(-pid, SIGKILL);  // anything it left behind in its group
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (done < 0 && errno != EINTR) return 127;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

std::string FindOffice() {
  return sys::FindOnPath("soffice");
}

OfficeRun ConvertWithOffice(const std::string& soffice, std::string_view input,
                            const std::string& inputName, const std::string& convertTo,
                            const std::string& outputName, std::chrono::seconds timeLimit) {
  TempFolder temp;
  const fs::path inputPath = temp.Path() / inputName;
  const fs::path output = temp.Path() / "out";
  const fs::path profile = temp.Path() / "profile";
  const fs::path log = temp.Path() / "soffice.log";
  // The office's own temporary files (lu*.tmp) go with the folder, also when it is killed.
  const fs::path tmp = temp.Path() / "tmp";
  fs::create_directory(output);
  fs::create_directory(profile);
  fs::create_directory(tmp);
  {
    std::ofstream out(inputPath, std::ios::binary);
    out.write(input.data(), static_cast<std::streamsize>(input.size()));
    if (!out) throw PackageError(i18n::Tr("cannot write a temporary copy for LibreOffice"));
  }

  const int status = Run({soffice, "-env:UserInstallation=" + FileUrl(profile), "--headless",
                          "--norestore", "--nologo", "--nolockcheck", "--convert-to", convertTo,
                          "--outdir", output.string(), inputPath.string()},
                         log, tmp, timeLimit);
  OfficeRun run;
  run.timedOut = status < 0;
  run.status = status;
  const fs::path converted = output / outputName;
  std::error_code missing;
  if (status == 0 && fs::is_regular_file(converted, missing)) {
    run.output = ReadFile(converted);
  } else if (!run.timedOut) {
    run.logTail = LastLines(ReadFile(log));
  }
  return run;
}

std::string OfficeVersionText(const std::string& soffice, std::chrono::seconds timeLimit) {
  TempFolder temp;
  const fs::path log = temp.Path() / "version.log";
  if (Run({soffice, "--version"}, log, temp.Path(), timeLimit) != 0) return {};
  // The line that names the product; anything else it prints (a warning) may vary.
  const std::string text = ReadFile(log);
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    if (line.starts_with("LibreOffice")) return LastLines(line);
    start = end + 1;
  }
  return LastLines(text);
}

}  // namespace docx
