#include "text/code_page.h"

#include "i18n/translation.h"

namespace text {

void CodePage::RequireAsciiCompatible() const {
  static constexpr std::string_view kStructure = "#;$+-0123456789xXMtV \r\n";
  if (FromUtf8(kStructure) != kStructure) {
    throw CodePageError(i18n::Tr("code page %1 is not ASCII-compatible", {name_}));
  }
}

std::string CodePage::ByteOrderMark() const {
  try {
    return FromUtf16(u"\uFEFF");
  } catch (const CodePageError&) {
    return {};
  }
}

std::string ShownText(const CodePage& charset, std::u16string_view text) {
  try {
    return charset.FromUtf16(text);
  } catch (const CodePageError&) {
  }
  std::string shown;
  for (const char16_t& c : text) {
    try {
      shown += charset.FromUtf16(std::u16string_view(&c, 1));
    } catch (const CodePageError&) {
      shown += '?';
    }
  }
  return shown;
}

}  // namespace text
