#include "text/file_name.h"

namespace text {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool IsEscapedByte(char16_t c) {
  return c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF;
}

}  // namespace

std::u16string FileNameToUtf16(const CodePage& charset, std::string_view name) {
  try {
    return charset.ToUtf16(name);
  } catch (const CodePageError&) {
  }
  std::u16string wide;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    wide += byte < 0x80 ? char16_t{byte} : static_cast<char16_t>(kEscapeBase + byte);
  }
  return wide;
}

std::string FileNameFromUtf16(const CodePage& charset, std::u16string_view name) {
  std::string bytes;
  size_t start = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && !IsEscapedByte(name[i])) continue;
    if (i > start) bytes += charset.FromUtf16(name.substr(start, i - start));
    if (i < name.size()) bytes += static_cast<char>(name[i] - kEscapeBase);
    start = i + 1;
  }
  return bytes;
}

std::string ShownFileName(std::string_view name) {
  return ShownText(LocaleCodePage(), name, LocaleCodePage());
}

}  // namespace text
