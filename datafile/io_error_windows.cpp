#include <windows.h>

#include <cstdlib>

#include "datafile/data_file.h"
#include "datafile/io_error.h"

namespace datafile {

// The C runtime keeps the Windows error code of its last failing call in _doserrno.
void ClearIoError() {
  _doserrno = 0;
}

int LastIoError(int fallback) {
  return _doserrno != 0 ? static_cast<int>(_doserrno) : fallback;
}

// The texts that the programs have always shown for these codes; any other code, also
// ERROR_INVALID_NAME, shows as its number.
std::string IoErrorText(int errorNumber) {
  switch (errorNumber) {
    case ERROR_FILE_NOT_FOUND:
      return "File not found";
    case ERROR_PATH_NOT_FOUND:
      return "Invalid filename";
    case ERROR_ACCESS_DENIED:
      return "File access denied";
    default:
      return "I/O error " + std::to_string(errorNumber);
  }
}

}  // namespace datafile
