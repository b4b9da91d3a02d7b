// A request that the document refuses, and why: the Word adapter turns each into Word's own
// message.
#pragma once

#include <stdexcept>
#include <string>

#include "i18n/translation.h"

namespace docx {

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
