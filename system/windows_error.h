// The system's own text for a Windows error or result code.
#pragma once

#include <string>

namespace sys {

// What FormatMessage says of code, without its line end; empty when the system has no text.
std::string WindowsErrorText(unsigned long code);

}  // namespace sys
