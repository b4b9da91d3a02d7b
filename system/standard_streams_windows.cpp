#include "system/standard_streams_windows.h"

#include <windows.h>

#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>

namespace sys {
namespace {

// A console's stream: the text, in the ANSI code page, goes to the console as UTF-16, a line
// at a time and whenever the stream is flushed.
class ConsoleBuffer final : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    if (c == '\n') Write();
    return c;
  }

  std::streamsize xsputn(const char* text, std::streamsize size) override {
    pending_.append(text, static_cast<size_t>(size));
    if (std::memchr(text, '\n', static_cast<size_t>(size)) != nullptr) Write();
    return size;
  }

  int sync() override {
    Write();
    return 0;
  }

 private:
  // The first byte of a character of two, in a double-byte ANSI code page, waits for its second.
  size_t WholeCharacters() const {
    size_t i = 0;
    while (i < pending_.size()) {
      if (!IsDBCSLeadByte(static_cast<BYTE>(pending_[i]))) {
        ++i;
      } else if (i + 1 < pending_.size()) {
        i += 2;
      } else {
        break;
      }
    }
    return i;
  }

  void Write() {
    const size_t whole = WholeCharacters();
    if (whole == 0) return;
    const int size = static_cast<int>(whole);
    const int length = MultiByteToWideChar(CP_ACP, 0, pending_.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, pending_.data(), size, wide.data(), length);
    pending_.erase(0, whole);
    // A console may take less than it is given at once.
    const wchar_t* next = wide.data();
    DWORD left = static_cast<DWORD>(wide.size());
    while (left > 0) {
      DWORD written = 0;
      if (!WriteConsoleW(console_, next, left, &written, nullptr) || written == 0) return;
      next += written;
      left -= written;
    }
  }

  HANDLE console_;
  std::string pending_;
};

// Whether the standard handle leads anywhere: a console, a file, a pipe or a device.
bool Reaches(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// The console of the process that started this one, for the standard handles that lead nowhere.
void JoinParentConsole() {
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  const HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return;
  for (const DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    if (!Reaches(which)) SetStdHandle(which, console);
  }
}

// The stream writes to the console as UTF-16 when its handle is one. The buffer is never freed:
// the stream is flushed as the program ends, after every object of the program is gone.
void WriteConsoleAsUtf16(std::ostream& stream, DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  DWORD mode;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return;
  stream.flush();
  stream.rdbuf(new ConsoleBuffer(handle));
}

bool Connect() {
  if (!Reaches(STD_OUTPUT_HANDLE) || !Reaches(STD_ERROR_HANDLE)) JoinParentConsole();
  WriteConsoleAsUtf16(std::cout, STD_OUTPUT_HANDLE);
  WriteConsoleAsUtf16(std::cerr, STD_ERROR_HANDLE);
  return Reaches(STD_OUTPUT_HANDLE);
}

}  // namespace

bool ConnectStandardStreams() {
  static const bool reaches = Connect();
  return reaches;
}

}  // namespace sys
