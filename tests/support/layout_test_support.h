// Helpers for reading a layout's log in tests.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace testing_support {

inline std::vector<std::string> Concat(std::vector<std::string> a,
                                       const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The text inserted after a bookmark, quoted as the trace shows it; "<none>" when nothing was,
// "<many>" when more than once.
inline std::string WrittenTo(const LayoutRun& run, const std::string& bookmark) {
  const std::string prefix = "Bookmarks(\"" + bookmark + "\").Range.InsertAfter ";
  std::string found = "<none>";
  for (const auto& line : run.word.log) {
    if (line.rfind(prefix, 0) != 0) continue;
    found = found == "<none>" ? line.substr(prefix.size()) : "<many>";
  }
  return found;
}

inline bool Logged(const LayoutRun& run, const std::string& line) {
  return std::find(run.word.log.begin(), run.word.log.end(), line) != run.word.log.end();
}

}  // namespace testing_support
