// How the package fails: a template that it cannot read, or a package that cannot be written.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "i18n/translation.h"

namespace docx {

// The template cannot be opened as a Word document, or the filled document cannot be written.
// The message names the file and says what to do.
class PackageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A size limit as the messages give it, in whole MiB.
inline std::string MiB(uint64_t bytes) {
  return std::to_string(bytes >> 20);
}

// A template that a password protects, as a package or as an encrypted compound file.
inline std::string ProtectedTemplate(const std::string& shownName) {
  return i18n::Tr(
      "the template %1 is protected by a password; open it in Word, remove the password "
      "(File, Info, Protect Document) and save it again",
      {shownName});
}

}  // namespace docx
