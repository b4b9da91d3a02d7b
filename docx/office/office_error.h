// How running LibreOffice fails: it is missing or could not make what was asked of it, and, on
// Windows, where the engine starts no office, a legacy template that it does not read.
#pragma once

#include "docx/package/package_error.h"

namespace docx {

// LibreOffice is not installed, or could not make what was asked of it: the caller tells the
// user so and goes on without it where it can.
class OfficeError : public PackageError {
 public:
  using PackageError::PackageError;
};

// On Windows, a legacy template that the engine does not read there: the caller says how else
// to fill it.
class LegacyOnWindowsError : public PackageError {
 public:
  using PackageError::PackageError;
};

}  // namespace docx
