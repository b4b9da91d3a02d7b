// A request that the document refuses, and why: the Word adapter turns each into Word's own
// message.
#pragma once

#include <optional>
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

// The detail is the engine's own reason, in the program's character set.
class RequestError : public std::runtime_error {
 public:
  RequestError(Refusal refusal, const std::string& detail)
      : std::runtime_error(detail), refusal_(refusal) {}
  // A reason that names a bookmark: %1 in the detail stands for the name, kept in UTF-8 as the
  // document spells it, so that the adapter shows it in the program's character set. what()
  // holds it as UTF-8.
  RequestError(Refusal refusal, const std::string& detail, std::string bookmark)
      : std::runtime_error(i18n::Substitute(detail, {bookmark})),
        refusal_(refusal),
        pattern_(detail),
        bookmark_(std::move(bookmark)) {}
  Refusal refusal() const { return refusal_; }

  // The reason, with the bookmark's name as show(name in UTF-8) returns it.
  template <typename Show>
  std::string Detail(Show&& show) const {
    return bookmark_ ? i18n::Substitute(pattern_, {show(*bookmark_)}) : std::string(what());
  }

 private:
  Refusal refusal_;
  std::string pattern_;
  std::optional<std::string> bookmark_;
};

}  // namespace docx
