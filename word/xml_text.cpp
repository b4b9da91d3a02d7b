/*
 * Checks UTF-16 text before it goes into a Word document, throwing a translated WordError at the
 * first code unit the messages say a document cannot hold: control characters below 0x20 other
 * than five whitespace ones, unpaired surrogates, and U+FFFE or U+FFFF.
 */
#include "word/xml_text.h"

#include <cstdio>
#include <string>

#include "i18n/translation.h"
#include "word/word_connection.h"

namespace word {
namespace {

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// Formats a code unit as at least four uppercase hex digits, so 0xD800 becomes "U+D800".
std::string CodePoint(char16_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

}  // namespace

void RequireDocumentText(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x20) {
      if (c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f') continue;
      // std::to_string shows the control character in decimal, so 0x1B appears as "27".
      throw WordError(
          i18n::Tr("the text holds the control character %1, which a Word document cannot hold",
                   {std::to_string(c)}));
    }
    // A valid pair advances past both halves, so the low half never reaches the lone-surrogate
    // check below.
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      ++i;
      continue;
    }
    if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      throw WordError(
          i18n::Tr("the text holds the lone surrogate %1, which a Word document cannot hold",
                   {CodePoint(c)}));
    }
    if (c == 0xFFFE || c == 0xFFFF) {
      throw WordError(i18n::Tr("the text holds the character %1, which a Word document cannot hold",
                               {CodePoint(c)}));
    }
  }
}

}  // namespace word
