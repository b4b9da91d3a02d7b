#include "i18n/translation.h"

#include <vector>

namespace i18n {

std::string Tr(const char* english, std::initializer_list<std::string_view> arguments) {
  return Substitute(Tr(english), arguments);
}

std::string Substitute(std::string_view pattern,
                       std::initializer_list<std::string_view> arguments) {
  const std::vector<std::string_view> values(arguments);
  std::string text;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    if (pattern[i] == '%' && next >= '1' && next <= '9' &&
        static_cast<size_t>(next - '1') < values.size()) {
      text += values[next - '1'];
      ++i;
    } else {
      text += pattern[i];
    }
  }
  return text;
}

}  // namespace i18n
