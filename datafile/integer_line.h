// A heading line read as a 32-bit signed integer.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "text/code_page.h"

namespace datafile {

class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Leading blanks, one sign, then decimal digits within the 32-bit range or up to eight
// hexadecimal digits after "$", "x", "X", "0x" or "0X"; nothing may follow the digits.
// Anything else raises ConversionError ("'one' is not a valid integer value"), which shows the
// line, read in the data file's code page, in the messages' character set.
int32_t ParseIntegerLine(std::string_view line, const text::CodePage& codePage);

}  // namespace datafile
