// The control characters that a Word document holds: the tab, the line ends, the vertical tab
// (a manual line break) and the form feed (a page break). Every other character below U+0020
// is one that no document can hold.
#pragma once

namespace text {

constexpr bool IsDocumentControl(char32_t c) {
  return c == U'\t' || c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f';
}

// Whether c (below U+0020 or not) is a character that a document cannot hold as text.
constexpr bool IsForbiddenControl(char32_t c) {
  return c < 0x20 && !IsDocumentControl(c);
}

}  // namespace text
