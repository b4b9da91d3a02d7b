// The system's own text for a Windows error or result code.
#pragma once

#include <string>

namespace sys {

// What FormatMessage says of code, without its line end; empty when the system has no text.
std::string WindowsErrorText(unsigned long code);

// A message of Windows or of a COM server without the line end and spaces after it.
std::string WithoutLineEnd(std::string text);

}  // namespace sys
