#include "text/code_page.h"

#include <cstdio>

#include "i18n/translation.h"
#include "text/control_characters.h"
#include "text/utf16.h"

namespace text {
namespace {

// The longest character of the code pages served, in bytes (UTF-8, GB18030).
constexpr size_t kLongestCharacter = 4;

// A lone surrogate from U+DC80 to U+DCFF carries a byte of a file name that did not decode
// (text::FileNameToUtf16).
constexpr char32_t kCarriedByte = 0xDC00;

std::string Escaped(const char* format, unsigned value) {
  char escaped[16];
  std::snprintf(escaped, sizeof escaped, format, value);
  return escaped;
}

}  // namespace

void CodePage::RequireAsciiCompatible() const {
  static constexpr std::string_view kStructure = "#;$+-0123456789xXMtV \r\n";
  if (FromUtf8(kStructure) != kStructure) {
    throw CodePageError(
        i18n::Tr("code page %1 is not ASCII-compatible", {ShownCodePageName(name_)}));
  }
}

std::string CodePage::ByteOrderMark() const {
  try {
    return FromUtf16(u"\uFEFF");
  } catch (const CodePageError&) {
    return {};
  }
}

std::string ShownText(const CodePage& charset, std::u16string_view text) {
  bool plain = true;
  for (size_t i = 0; i < text.size() && plain; ++i) {
    plain = !IsSurrogate(text[i]) && !IsInvisibleInMessage(text[i]);
  }
  if (plain) {
    try {
      return charset.FromUtf16(text);
    } catch (const CodePageError&) {
    }
  }
  std::string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t units = StartsSurrogatePair(text, i) ? 2 : 1;
    const std::u16string_view character = text.substr(i, units);
    const char32_t code =
        units == 2 ? 0x10000u + ((character[0] - 0xD800u) << 10) + (character[1] - 0xDC00u)
                   : character[0];
    i += units - 1;
    if (units == 1 && code >= kCarriedByte + 0x80 && code <= kCarriedByte + 0xFF) {
      shown += Escaped("<0x%02X>", code - kCarriedByte);
      continue;
    }
    if (!IsInvisibleInMessage(code)) {
      try {
        shown += charset.FromUtf16(character);
        continue;
      } catch (const CodePageError&) {
      }
    }
    shown += Escaped("<U+%04X>", code);
  }
  return shown;
}

std::string ShownText(const CodePage& from, std::string_view bytes, const CodePage& to,
                      size_t maxCharacters) {
  std::u16string wide;
  bool whole = true;
  try {
    wide = from.ToUtf16(bytes);
  } catch (const CodePageError&) {
    whole = false;
  }
  if (whole) {
    const bool cut = wide.size() > maxCharacters;
    if (cut) {
      size_t keep = maxCharacters;
      if (keep > 0 && IsHighSurrogate(wide[keep - 1])) --keep;  // never half a pair
      wide.resize(keep);
    }
    return ShownText(to, wide) + (cut ? "..." : "");
  }
  // Character by character, as far as from defines them.
  std::string shown;
  size_t characters = 0;
  size_t i = 0;
  while (i < bytes.size() && characters < maxCharacters) {
    size_t length = 1;
    std::u16string character;
    for (; length <= kLongestCharacter && i + length <= bytes.size(); ++length) {
      try {
        character = from.ToUtf16(bytes.substr(i, length));
        break;
      } catch (const CodePageError&) {
      }
    }
    if (character.empty()) {
      shown += Escaped("<0x%02X>", static_cast<unsigned char>(bytes[i]));
      length = 1;
    } else {
      shown += ShownText(to, character);
    }
    i += length;
    ++characters;
  }
  return i < bytes.size() ? shown + "..." : shown;
}

std::string ShownCodePageName(const std::string& name) {
  // Printable ASCII needs no code page: the locale's own name, read while its code page is
  // being made, never asks for it.
  for (const char c : name) {
    if (c < 0x20 || c > 0x7E) return ShownText(LocaleCodePage(), name, LocaleCodePage());
  }
  return name;
}

std::string ShownUtf8(std::string_view utf8) {
  static const CodePage kUtf8("UTF-8");
  return ShownText(kUtf8, utf8, LocaleCodePage());
}

}  // namespace text
