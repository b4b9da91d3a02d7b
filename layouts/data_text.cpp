/*
 * Converts a data-file text to UTF-16, and replaces the code page's own error with one that quotes
 * the text and names the code page.
 */
#include "layouts/data_text.h"

#include "i18n/translation.h"

namespace layouts {
namespace {

// How much of the text the message shows.
constexpr size_t kShownCharacters = 60;

}  // namespace

std::u16string DocumentText(const text::CodePage& codePage, std::string_view text) {
  try {
    return codePage.ToUtf16(text);
  } catch (const text::CodePageError&) {
    // The quote is cut to kShownCharacters (60) characters and shown in the locale's code page, so
    // that the message can be read.
    const std::string shown =
        text::ShownText(codePage, text, text::LocaleCodePage(), kShownCharacters);
    throw text::CodePageError(
        i18n::Tr("the text \"%1\" is not written in the code page %2 (the bytes shown as <0x..> "
                 "are not defined in it); name the data file's code page with --codepage",
                 {shown, codePage.Name()}));
  }
}

}  // namespace layouts
