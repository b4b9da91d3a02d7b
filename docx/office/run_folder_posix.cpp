#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "docx/office/run_folder.h"
#include "docx/package/package_error.h"
#include "i18n/translation.h"

namespace docx {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "fill-convert-";
constexpr const char* kLockName = "owner.lock";
constexpr const char* kNewLockName = "owner.lock.new";  // before it is locked
// A folder without its lock file is one being made this instant, or one that an older version
// of the programs left: removed only once it is this old.
constexpr auto kUnlockedAge = std::chrono::hours(24);

// The lock file of a folder, opened (following no link) and locked; -1 when it cannot be.
int OpenLock(const fs::path& file, int flags, int lockMode) {
  const int fd = ::open(file.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, lockMode) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The new folder's lock file, made and locked under another name, then given its own: a run
// that looks at the folder finds it without a lock file or locked, never unlocked while its
// owner lives. -1 (errno set) when it cannot be.
int MakeLock(const fs::path& folder) {
  const fs::path made = folder / kNewLockName;
  const int fd = OpenLock(made, O_RDWR | O_CREAT | O_EXCL, LOCK_EX);
  if (fd < 0 || ::rename(made.c_str(), (folder / kLockName).c_str()) == 0) return fd;
  const int failure = errno;
  ::close(fd);
  errno = failure;
  return -1;
}

// Whether the program that made the folder is gone: no one holds its lock.
bool Abandoned(const fs::path& folder) {
  const int fd = OpenLock(folder / kLockName, O_RDONLY, LOCK_EX | LOCK_NB);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  if (errno != ENOENT) return false;  // held: its run goes on
  std::error_code error;
  const auto written = fs::last_write_time(folder, error);
  return !error && fs::file_time_type::clock::now() - written > kUnlockedAge;
}

}  // namespace

fs::path TemporaryFolder() {
  const char* variable = std::getenv("TMPDIR");
  fs::path folder = variable != nullptr && variable[0] != '\0' ? variable : "/tmp";
  std::string why;
  if (folder.is_relative()) {
    std::error_code error;
    folder = fs::absolute(folder, error);
    if (error) why = error.message();
  }
  folder = folder.lexically_normal();
  struct stat info {};
  if (!why.empty()) {
  } else if (::stat(folder.c_str(), &info) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISDIR(info.st_mode)) {
    why = i18n::Tr("it is not a folder");
  } else if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    why = std::strerror(errno);
  }
  if (!why.empty()) {
    throw PackageError(i18n::Tr(
        "the temporary folder %1 (TMPDIR), where LibreOffice runs, cannot be used: %2; set "
        "TMPDIR to a folder that you can write",
        {folder.string(), why}));
  }
  return folder;
}

void RunFolder::RemoveAbandoned(const fs::path& temporary) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(temporary, error)) {
    const fs::path& folder = entry.path();
    struct stat info {};
    if (!folder.filename().string().starts_with(kPrefix) || ::lstat(folder.c_str(), &info) != 0 ||
        !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || !Abandoned(folder)) {
      continue;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
}

RunFolder::RunFolder()
    : cleanup_([this] {
        const fs::path temporary = TemporaryFolder();
        RemoveAbandoned(temporary);
        std::string pattern = (temporary / (std::string(kPrefix) + "XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
          throw PackageError(i18n::Tr("cannot make a temporary folder for LibreOffice in %1: %2",
                                      {temporary.string(), std::strerror(errno)}));
        }
        lock_ = MakeLock(pattern);
        if (lock_ < 0) {
          const int failure = errno;
          std::error_code ignored;
          fs::remove_all(pattern, ignored);
          throw PackageError(i18n::Tr("cannot make a temporary folder for LibreOffice in %1: %2",
                                      {temporary.string(), std::strerror(failure)}));
        }
        return pattern;
      }),
      path_(cleanup_.Path()) {}

RunFolder::~RunFolder() {
  // The lock file goes last: a program killed meanwhile leaves a folder that the next run
  // knows as abandoned, never the input's copy in one that it keeps for a day.
  std::error_code ignored;
  std::vector<fs::path> held;
  for (const fs::directory_entry& entry : fs::directory_iterator(path_, ignored)) {
    if (entry.path().filename() != kLockName) held.push_back(entry.path());
  }
  for (const fs::path& path : held) fs::remove_all(path, ignored);
  fs::remove_all(path_, ignored);
  ::close(lock_);
}

}  // namespace docx
