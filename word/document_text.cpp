#include "word/document_text.h"

#include <cstdio>
#include <string>

#include "i18n/translation.h"
#include "text/control_characters.h"
#include "text/utf16.h"
#include "word/word_connection.h"

namespace word {
namespace {

std::string CodePoint(char16_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

}  // namespace

void RequireDocumentText(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (text::IsForbiddenControl(c)) {
      throw WordError(
          i18n::Tr("the text holds the control character %1, which a Word document cannot hold",
                   {std::to_string(c)}));
    }
    if (text::StartsSurrogatePair(text, i)) {
      ++i;
      continue;
    }
    if (text::IsSurrogate(c)) {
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
