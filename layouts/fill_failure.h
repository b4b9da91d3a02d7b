// A failure inside the fill, named where it happened (a bookmark, a table's row and column):
// the message reads "where: cause", and the cause stays nested in it with its own kind, so
// that the batch run still tells a data file's failure from a request that Word refused.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "word/request_place.h"

namespace layouts {

class FillFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs request; a failure leaves it as a FillFailure whose message describe(cause) makes from
// the failure's, with the failure nested.
template <typename Describe, typename Request>
auto Naming(Describe&& describe, Request&& request) {
  try {
    return std::forward<Request>(request)();
  } catch (const std::exception& e) {
    std::throw_with_nested(FillFailure(describe(std::string(e.what()))));
  }
}

// Runs the requests of one bookmark, naming it in a failure's message.
template <typename Request>
auto AtBookmark(std::string_view bookmark, Request&& request) {
  return Naming([&](const std::string& cause) { return word::FailureAtBookmark(bookmark, cause); },
                std::forward<Request>(request));
}

// Runs the requests of one table cell (row 0: of the table itself), naming it in a failure's
// message.
template <typename Request>
auto AtTableCell(int table, int row, int column, Request&& request) {
  return Naming(
      [&](const std::string& cause) { return word::FailureAtCell(table, row, column, cause); },
      std::forward<Request>(request));
}

// Whether e is, or carries nested at any depth, a failure of kind Cause.
template <typename Cause>
bool CausedBy(const std::exception& e) {
  if (dynamic_cast<const Cause*>(&e) != nullptr) return true;
  try {
    std::rethrow_if_nested(e);
  } catch (const std::exception& inner) {
    return CausedBy<Cause>(inner);
  } catch (...) {
  }
  return false;
}

}  // namespace layouts
