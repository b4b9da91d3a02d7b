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

// Whether c, in a message on a terminal or in a window, would act rather than show, or show
// as nothing: the C0 and C1 controls and DEL (an escape sequence retitles a terminal or hides
// what follows), and the invisible formatting characters (the soft hyphen, the bidi marks,
// embeddings, overrides and isolates, the zero-width and joining characters, the byte-order
// mark, the fillers and tags that show no glyph), which make a value look other than it is.
constexpr bool IsInvisibleInMessage(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || c == 0x34F || c == 0x61C ||
         c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 || c == 0x180E ||
         (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || c == 0xFEFF || c == 0xFFA0 ||
         (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0x1D173 && c <= 0x1D17A) ||
         (c >= 0xE0000 && c <= 0xE007F);
}

}  // namespace text
