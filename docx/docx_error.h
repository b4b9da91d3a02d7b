// The two ways the engine fails: a template or output that it cannot handle, and a request that
// the document refuses.
#pragma once

#include <stdexcept>
#include <string>

namespace docx {

// The template cannot be opened as a Word document, or the filled document cannot be written.
// The message names the file and says what to do.
class PackageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Why a request is refused; the Word adapter turns each into Word's own message.
enum class Refusal {
  kNoSuchMember,  // a bookmark, table, row or cell that the document lacks
  kNotInTable,    // a row request while the selection is outside a table
  kCannotDo,      // something the document cannot take (a broken bookmark, a control character)
};

class RequestError : public std::runtime_error {
 public:
  RequestError(Refusal refusal, const std::string& detail)
      : std::runtime_error(detail), refusal_(refusal) {}
  Refusal refusal() const { return refusal_; }

 private:
  Refusal refusal_;
};

}  // namespace docx
