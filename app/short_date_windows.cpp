#include <windows.h>

#include "app/short_date.h"

namespace app {

std::string TodayShortDate(const text::CodePage& codePage) {
  wchar_t text[128];
  const int length =
      GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, text, 128);
  if (length <= 0) return {};
  // In the data file's code page, which need not be the ANSI one.
  return codePage.FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text),
                                                static_cast<size_t>(length - 1)));
}

}  // namespace app
