#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "system/interruption.h"
#include "system/output_file.h"

namespace sys {
namespace {

// Moves temp to path; without force, never over an existing file, even one that appeared
// while the document was being written.
void Publish(const std::string& temp, const std::string& path, const std::string& shownPath,
             bool force) {
  if (force) {
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
      throw OutputError(CannotWriteOutput(shownPath, std::strerror(errno)));
    }
    return;
  }
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return;
  if (errno == EEXIST) throw ExistingOutputError(ExistingOutputRefusal(shownPath));
  if (errno != EINVAL && errno != ENOSYS) {
    throw OutputError(CannotWriteOutput(shownPath, std::strerror(errno)));
  }
  // A file system without the no-replace rename: a hard link fails just as well on a name
  // that exists.
  if (::link(temp.c_str(), path.c_str()) != 0) {
    if (errno == EEXIST) throw ExistingOutputError(ExistingOutputRefusal(shownPath));
    throw OutputError(CannotWriteOutput(shownPath, std::strerror(errno)));
  }
  ::unlink(temp.c_str());
}

}  // namespace

void WriteFileWhole(const std::string& path, const std::string& shownPath, bool force,
                    const std::function<void(const std::string& temporaryPath)>& write) {
  RefuseFolderOutput(path, shownPath);
  std::error_code error;
  if (!force && std::filesystem::exists(path, error)) {
    throw ExistingOutputError(ExistingOutputRefusal(shownPath));
  }

  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  // A short hidden name beside the output, whatever the output's own length; the rename makes
  // it the output in one step.
  int fd = -1;
  const InterruptCleanupPath cleanup([&] {
    std::string temp = (folder / ".fill-XXXXXX").string();
    fd = ::mkstemp(temp.data());
    if (fd < 0) {
      throw OutputError(
          i18n::Tr("cannot write the output %1: cannot create a file in %2: %3",
                   {shownPath, std::filesystem::path(shownPath).parent_path().string(),
                    std::strerror(errno)}));
    }
    return temp;
  });
  const std::string& temp = cleanup.Path();
  // The output gets the permissions of any new file, not mkstemp's private ones.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  try {
    write(temp);
    // Flushed to disk by its name, as write has written it.
    const int written = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    int failure = written < 0 ? errno : 0;
    if (failure == 0 && ::fsync(written) != 0) failure = errno;
    if (written >= 0) ::close(written);
    if (failure != 0) {
      throw OutputError(CannotWriteOutput(shownPath, std::strerror(failure)));
    }
    Publish(temp, path, shownPath, force);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
}

int SeekFile(std::FILE* file, int64_t offset, int whence) {
  return fseeko(file, offset, whence);
}

int64_t TellFile(std::FILE* file) {
  return ftello(file);
}

}  // namespace sys
