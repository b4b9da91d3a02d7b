#include <windows.h>

#include "app/short_date.h"

namespace app {

std::string TodayShortDate(const text::CodePage&) {
  char text[128];
  const int length =
      GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, text, sizeof text);
  return length > 0 ? std::string(text, static_cast<size_t>(length - 1)) : std::string();
}

}  // namespace app
