#include <langinfo.h>

#include <ctime>

#include "app/short_date.h"

namespace app {

std::string TodayShortDate(const text::CodePage& codePage) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[128];
  const size_t length = std::strftime(text, sizeof text, "%x", &local);
  // strftime writes in the locale's own character set.
  const text::CodePage localeCharset(nl_langinfo(CODESET));
  return codePage.FromUtf16(localeCharset.ToUtf16(std::string_view(text, length)));
}

}  // namespace app
