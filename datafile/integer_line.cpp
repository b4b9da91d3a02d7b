#include "datafile/integer_line.h"

#include <string>

#include "text/hex_digit.h"

namespace datafile {

using text::HexDigit;

namespace {

// How much of a line that is no integer the message shows.
constexpr size_t kShownCharacters = 40;

}  // namespace

int32_t ParseIntegerLine(std::string_view line, const text::CodePage& codePage) {
  const auto fail = [&]() -> int32_t {
    throw ConversionError(
        "'" + text::ShownText(codePage, line, text::LocaleCodePage(), kShownCharacters) +
        "' is not a valid integer value");
  };
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  std::string_view digits = line.substr(i);
  if (digits.empty()) return fail();

  bool hex = false;
  if (digits[0] == '$' || digits[0] == 'x' || digits[0] == 'X') {
    hex = true;
    digits.remove_prefix(1);
  } else if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    hex = true;
    digits.remove_prefix(2);
  }
  if (digits.empty()) return fail();

  if (hex) {
    if (digits.size() > 8) return fail();
    uint32_t value = 0;
    for (char c : digits) {
      const int digit = HexDigit(c);
      if (digit < 0) return fail();
      value = value << 4 | static_cast<uint32_t>(digit);
    }
    // Eight hexadecimal digits are the 32-bit pattern, so $FFFFFFFF is -1.
    const uint32_t pattern = negative ? 0u - value : value;
    return static_cast<int32_t>(pattern);
  }

  int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return fail();
    value = value * 10 + (c - '0');
    if (value > int64_t{INT32_MAX} + 1) return fail();
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return fail();
  return static_cast<int32_t>(value);
}

}  // namespace datafile
