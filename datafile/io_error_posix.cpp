#include <cerrno>

#include "datafile/data_file.h"
#include "datafile/io_error.h"

namespace datafile {

void ClearIoError() {
  errno = 0;
}

int LastIoError(int fallback) {
  return errno != 0 ? errno : fallback;
}

std::string IoErrorText(int errorNumber) {
  switch (errorNumber) {
    case ENOENT:
      return "File not found";
    case EACCES:
    case EPERM:
    case EISDIR:
      return "File access denied";
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return "Invalid filename";
    default:
      return "I/O error " + std::to_string(errorNumber);
  }
}

}  // namespace datafile
