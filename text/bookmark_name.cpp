#include "text/bookmark_name.h"

#include <cstdint>

namespace text {
namespace {

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

uint32_t FoldCodePoint(uint32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

}  // namespace

std::string FoldBookmarkName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte >= 0xC0 && byte < 0xF0) {
      const size_t length = byte < 0xE0 ? 2 : 3;
      bool valid = i + length <= name.size();
      uint32_t c = byte & (length == 2 ? 0x1F : 0x0F);
      for (size_t k = 1; valid && k < length; ++k) {
        const auto next = static_cast<unsigned char>(name[i + k]);
        valid = (next & 0xC0) == 0x80;
        c = (c << 6) | (next & 0x3F);
      }
      if (valid) {
        AppendUtf8(out, FoldCodePoint(c));
        i += length;
        continue;
      }
    }
    out += static_cast<char>(byte < 0x80 ? FoldCodePoint(byte) : byte);
    ++i;
  }
  return out;
}

}  // namespace text
