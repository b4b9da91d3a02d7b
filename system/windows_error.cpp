/*
 * Turns a Windows error code into the system's message, without the line end and spaces after it.
 */
#include "system/windows_error.h"

#include <windows.h>

#include <utility>

namespace sys {

std::string WindowsErrorText(unsigned long code) {
  char* buffer = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text = length > 0 && buffer != nullptr ? std::string(buffer, length) : std::string();
  // FormatMessage allocated the buffer; it is freed whether or not text came back.
  if (buffer != nullptr) LocalFree(buffer);
  return WithoutLineEnd(std::move(text));
}

std::string WithoutLineEnd(std::string text) {
  // "Some text. \r\n" becomes "Some text."; an empty string stays empty.
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace sys
