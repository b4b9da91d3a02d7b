// UTF-16 code units: the halves of a surrogate pair, which texts of the programs never split.
#pragma once

#include <cstddef>
#include <string_view>

namespace text {

inline bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}

inline bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// Whether a surrogate pair starts at position i of text.
inline bool StartsSurrogatePair(std::u16string_view text, size_t i) {
  return i + 1 < text.size() && IsHighSurrogate(text[i]) && IsLowSurrogate(text[i + 1]);
}

// Whether c is one half of a pair (it is no character of its own).
inline bool IsSurrogate(char16_t c) {
  return IsHighSurrogate(c) || IsLowSurrogate(c);
}

}  // namespace text
