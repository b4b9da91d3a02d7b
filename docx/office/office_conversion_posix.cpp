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
#include "system/progress_line.h"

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

// The fontconfig configuration that the office reads: the system's (or the one the user
// chose), and the user's own font folders, which its private home would hide.
std::string FontConfiguration() {
  const char* chosen = std::getenv("FONTCONFIG_FILE");
  const char* home = std::getenv("HOME");
  const char* data = std::getenv("XDG_DATA_HOME");
  std::vector<std::string> folders;
  if (data != nullptr && data[0] == '/') {
    folders.push_back(std::string(data) + "/fonts");
  } else if (home != nullptr && home[0] == '/') {
    folders.push_back(std::string(home) + "/.local/share/fonts");
  }
  if (home != nullptr && home[0] == '/') folders.push_back(std::string(home) + "/.fonts");
  const auto escaped = [](const std::string& text) {
    std::string xml;
    for (const char c : text) {
      if (c == '&') {
        xml += "&amp;";
      } else if (c == '<') {
        xml += "&lt;";
      } else {
        xml += c;
      }
    }
    return xml;
  };
  std::string conf =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
      "<fontconfig>\n  <include ignore_missing=\"yes\">" +
      escaped(chosen != nullptr && chosen[0] == '/' ? chosen : "/etc/fonts/fonts.conf") +
      "</include>\n";
  for (const std::string& folder : folders) conf += "  <dir>" + escaped(folder) + "</dir>\n";
  return conf + "</fontconfig>\n";
}

// The office's environment inside folder: its home, the XDG folders (where dconf, fontconfig's
// cache and the like would write), its runtime and temporary folders (its lu*.tmp), so that
// they go with the folder, also when it is killed.
std::vector<std::string> PrivateEnvironment(const fs::path& folder) {
  const fs::path home = folder / "home";
  const fs::path runtime = folder / "runtime";
  const fs::path tmp = folder / "tmp";
  for (const fs::path& made : {home, home / ".config", home / ".cache", home / ".local",
                               home / ".local" / "share", runtime, tmp}) {
    fs::create_directory(made);
  }
  fs::permissions(runtime, fs::perms::owner_all);
  const fs::path fonts = folder / "fonts.conf";
  std::ofstream(fonts) << FontConfiguration();
  return {"HOME=" + home.string(),
          "XDG_CONFIG_HOME=" + (home / ".config").string(),
          "XDG_CACHE_HOME=" + (home / ".cache").string(),
          "XDG_DATA_HOME=" + (home / ".local" / "share").string(),
          "XDG_RUNTIME_DIR=" + runtime.string(),
          "TMPDIR=" + tmp.string(),
          "FONTCONFIG_FILE=" + fonts.string()};
}

// Runs the argument vector in a process group of its own, with the environment of folder,
// output to log; the exit status, or -1 when the time limit ran out and the group was stopped.
// While it runs, work.progress shows what it does and for how long.
int Run(const std::vector<std::string>& args, const fs::path& log, const fs::path& folder,
        const OfficeWork& work) {
  sys::ProcessStart start;
  start.arguments = args;
  start.outputPath = log.string();
  start.unblockSignals = true;
  start.environment = PrivateEnvironment(folder);
  pid_t pid = 0;
  const sys::InterruptCleanupGroup office([&] {
    const int spawned = sys::StartProcess(start, pid);
    if (spawned != 0) {
      throw PackageError(i18n::Tr("cannot start LibreOffice: %1", {std::strerror(spawned)}));
    }
    return static_cast<int>(pid);
  });

  sys::ProgressLine progress(work.progress);
  const auto shown = [&] {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(progress.Elapsed());
    return i18n::Tr("%1 … %2 s", {work.what, std::to_string(seconds.count())});
  };
  const auto deadline = std::chrono::steady_clock::now() + work.timeLimit;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      ::kill(-pid, SIGKILL);  // anything it left behind in its group
      progress.End(shown());
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (done < 0 && errno != EINTR) return 127;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      progress.End(shown());
      return -1;
    }
    progress.Show(shown());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

std::string FindOffice() {
  return sys::FindOnPath("soffice");
}

std::chrono::seconds OfficeTimeLimit(std::chrono::seconds base, uint64_t documentBytes) {
  constexpr double kSecondsPerCubicMiB = 3 * 0.55;
  constexpr double kLongest = 8 * 3600;
  const double mib = static_cast<double>(documentBytes) / (1 << 20);
  const double allowance = std::min(kSecondsPerCubicMiB * mib * mib * mib, kLongest);
  return std::min(base + std::chrono::seconds(static_cast<int64_t>(allowance)),
                  std::chrono::seconds(static_cast<int64_t>(kLongest)));
}

OfficeRun ConvertWithOffice(const std::string& soffice, std::string_view input,
                            const std::string& inputName, const std::string& convertTo,
                            const std::string& outputName, const OfficeWork& work) {
  TempFolder temp;
  const fs::path inputPath = temp.Path() / inputName;
  const fs::path output = temp.Path() / "out";
  const fs::path profile = temp.Path() / "profile";
  const fs::path log = temp.Path() / "soffice.log";
  fs::create_directory(output);
  fs::create_directory(profile);
  {
    std::ofstream out(inputPath, std::ios::binary);
    out.write(input.data(), static_cast<std::streamsize>(input.size()));
    if (!out) throw PackageError(i18n::Tr("cannot write a temporary copy for LibreOffice"));
  }

  const int status = Run({soffice, "-env:UserInstallation=" + FileUrl(profile), "--headless",
                          "--norestore", "--nologo", "--nolockcheck", "--convert-to", convertTo,
                          "--outdir", output.string(), inputPath.string()},
                         log, temp.Path(), work);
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
  if (Run({soffice, "--version"}, log, temp.Path(), {{}, timeLimit, nullptr}) != 0) return {};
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
