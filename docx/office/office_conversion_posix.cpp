#include <fcntl.h>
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
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include "docx/office/conversion_cache.h"
#include "docx/office/office_conversion.h"
#include "docx/office/office_profile.h"
#include "docx/office/run_folder.h"
#include "system/interruption.h"
#include "system/process.h"
#include "system/program_path.h"
#include "system/progress_line.h"
#include "text/code_page.h"

namespace docx {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The end of what the office printed, on one line, for a message: what it prints may quote a
// document or a path, so it is shown as any outside text is.
std::string LastLines(const std::string& log) {
  std::string text = log.size() > 400 ? log.substr(log.size() - 400) : log;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text::ShownText(text::LocaleCodePage(), text, text::LocaleCodePage());
}

// A folder of the user's own, as fontconfig finds it: the XDG variable when it is absolute (a
// relative one is not used, as the base directory rules say), else that folder under HOME;
// empty when neither names one.
fs::path UserFolder(const char* variable, const char* underHome) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return fs::path(home) / underHome;
  return {};
}

// The office's environment, all in folder but HOME: its XDG folders (where dconf, the caches
// and the like would write), its runtime and temporary folders (its lu*.tmp), so that they go
// with the folder, also when it is killed; its profile is in the folder too
// (-env:UserInstallation). fontconfig still reads the user's own configuration and fonts as it
// does for the user, whatever bytes their paths hold, and no path is written into a file: HOME
// stays the user's (~/.fonts, ~/.fonts.conf, a ~ in the user's configuration), and the private
// XDG configuration and data folders hold links named fontconfig and fonts to the user's own.
std::vector<std::string> OfficeEnvironment(const fs::path& folder) {
  const fs::path config = folder / "config";
  const fs::path data = folder / "data";
  const fs::path cache = folder / "cache";
  const fs::path runtime = folder / "runtime";
  const fs::path tmp = folder / "tmp";
  for (const fs::path& made : {config, data, cache, runtime, tmp}) fs::create_directory(made);
  fs::permissions(runtime, fs::perms::owner_all);
  const std::pair<fs::path, fs::path> links[] = {
      {config / "fontconfig", UserFolder("XDG_CONFIG_HOME", ".config") / "fontconfig"},
      {data / "fonts", UserFolder("XDG_DATA_HOME", ".local/share") / "fonts"},
  };
  for (const auto& [link, user] : links) {
    std::error_code ignored;
    if (user.is_absolute() && fs::is_directory(user, ignored)) {
      fs::create_directory_symlink(user, link, ignored);
    }
  }
  return {"XDG_CONFIG_HOME=" + config.string(), "XDG_DATA_HOME=" + data.string(),
          "XDG_CACHE_HOME=" + cache.string(), "XDG_RUNTIME_DIR=" + runtime.string(),
          "TMPDIR=" + tmp.string()};
}

// Runs the argument vector in a process group of its own that ends with the program, with the
// environment of folder, output to log; the exit status, or -1 when the time limit ran out and
// the group was stopped. While it runs, work.progress shows what it does and for how long.
// Raises OfficeError when its end cannot be waited for.
int Run(const std::vector<std::string>& args, const fs::path& log, const fs::path& folder,
        const OfficeWork& work) {
  sys::ProcessStart start;
  start.arguments = args;
  start.outputPath = log.string();
  start.unblockSignals = true;
  start.endsWithProgram = true;
  start.environment = OfficeEnvironment(folder);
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
    if (done < 0 && errno != EINTR) {
      const int failure = errno;
      ::kill(-pid, SIGKILL);
      throw OfficeError(
          i18n::Tr("the end of LibreOffice's run cannot be waited for (%1); it was stopped",
                   {std::strerror(failure)}));
    }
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

std::chrono::seconds OfficeTimeLimit(std::chrono::seconds base, uint64_t textBytes,
                                     uint64_t otherBytes, std::optional<uint64_t> wholeTableBytes) {
  constexpr double kSecondsPerCubicMiB = 3 * 0.55;
  constexpr double kSecondsPerCutMiB = 3 * 4;
  constexpr double kSecondsPerOtherMiB = 1;
  constexpr double kLongest = 8 * 3600;
  const auto inMiB = [](uint64_t bytes) { return static_cast<double>(bytes) / (1 << 20); };
  const double text = inMiB(textBytes);
  const double whole = wholeTableBytes ? inMiB(*wholeTableBytes) : text;
  const double cut = wholeTableBytes ? kSecondsPerCutMiB * text : 0;
  const double allowance = std::min(
      kSecondsPerCubicMiB * whole * whole * whole + cut + kSecondsPerOtherMiB * inMiB(otherBytes),
      kLongest);
  return std::min(base + std::chrono::seconds(static_cast<int64_t>(allowance)),
                  std::chrono::seconds(static_cast<int64_t>(kLongest)));
}

OfficeRun ConvertWithOffice(const std::string& soffice, std::string_view input,
                            const std::string& inputName, const std::string& convertTo,
                            const std::string& outputName, const OfficeWork& work) {
  const RunFolder temp;
  const fs::path inputPath = temp.Path() / inputName;
  const fs::path output = temp.Path() / "out";
  const fs::path log = temp.Path() / "soffice.log";
  fs::create_directory(output);
  {
    std::ofstream out(inputPath, std::ios::binary);
    out.write(input.data(), static_cast<std::streamsize>(input.size()));
    if (!out) throw PackageError(i18n::Tr("cannot write a temporary copy for LibreOffice"));
  }

  // The profile that an earlier run made, else a new one, which is then kept. It stands in the
  // office's private configuration folder, named by LibreOffice's own name for that folder:
  // LibreOffice reads the paths it is given in the locale's character set, and builds the URL
  // from it itself (a URL of ours, in UTF-8, would name another folder under a locale of
  // another character set, and LibreOffice would wait there for ever).
  const fs::path profile = temp.Path() / "config" / "profile";
  fs::create_directories(profile);
  KeptProfile kept(ConversionCache::UserFolder(), soffice);
  const bool fromKept = kept.CopyInto(profile);
  const int status = Run({soffice, "-env:UserInstallation=$SYSUSERCONFIG/profile", "--headless",
                          "--norestore", "--nologo", "--nolockcheck", "--convert-to", convertTo,
                          "--outdir", output.string(), inputPath.string()},
                         log, temp.Path(), work);
  if (status == 0 && !fromKept) kept.Keep(profile);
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
  const RunFolder temp;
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
