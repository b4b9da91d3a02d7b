// Bookmark names as Word compares them: without regard to case.
#pragma once

#include <string>
#include <string_view>

namespace text {

// A bookmark name (UTF-8) folded for comparison without regard to case: Latin, Latin-1 and
// Cyrillic letters, the alphabets of the documents served.
std::string FoldBookmarkName(std::string_view name);

}  // namespace text
