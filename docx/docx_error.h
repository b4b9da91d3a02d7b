// The two ways the engine fails: a template or output that it cannot handle, and a request that
// the document refuses.
#pragma once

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

// The output exists and is not to be replaced: the caller says how to replace it or to write
// elsewhere.
class ExistingOutputError : public PackageError {
 public:
  using PackageError::PackageError;
};

// On Windows, a legacy template that the engine does not read there: the caller says how else
// to fill it.
class LegacyOnWindowsError : public PackageError {
 public:
  using PackageError::PackageError;
};

// Why a request is refused; the Word adapter turns each into Word's own message.
enum class Refusal {
  kNoSuchMember,  // a bookmark, table, row or cell that the document lacks
  kNotInTable,    // a row request while the selection is outside a table
  kCannotDo,      // something the document cannot take (a broken bookmark, a control character)
};

// The detail is the engine's own reason, in the program's character set. It says what the
// document has or lacks, not which bookmark, table or cell was asked for: the caller names
// that.
class RequestError : public std::runtime_error {
 public:
  RequestError(Refusal refusal, const std::string& detail)
      : std::runtime_error(detail), refusal_(refusal) {}
  Refusal refusal() const { return refusal_; }

 private:
  Refusal refusal_;
};

}  // namespace docx
