#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string_view>

#include "i18n/translation.h"

// The Russian catalog, compiled from po/ru.po and built into the program.
extern const unsigned char kRussianCatalog[];
extern const size_t kRussianCatalogSize;

namespace i18n {
namespace {

bool russian = false;

// The catalog's entries as msgfmt writes them: the originals sorted, each with its
// translation at the same index.
class Catalog {
 public:
  Catalog(const unsigned char* bytes, size_t size) : bytes_(bytes), size_(size) {
    if (size_ < 28 || Word(0) != 0x950412deu) return;
    count_ = Word(8);
    originals_ = Word(12);
    translations_ = Word(16);
    if (originals_ > size_ || translations_ > size_ || count_ > (size_ - originals_) / 8 ||
        count_ > (size_ - translations_) / 8) {
      count_ = 0;
    }
  }

  // The UTF-8 translation of the English text, empty when there is none.
  std::string_view Find(std::string_view english) const {
    size_t low = 0, high = count_;
    while (low < high) {
      const size_t middle = (low + high) / 2;
      const std::string_view original = Text(originals_, middle);
      if (original == english) return Text(translations_, middle);
      if (original < english) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return {};
  }

 private:
  uint32_t Word(size_t offset) const {
    uint32_t value;
    std::memcpy(&value, bytes_ + offset, 4);
    return value;
  }
  std::string_view Text(size_t table, size_t index) const {
    const uint32_t length = Word(table + index * 8), offset = Word(table + index * 8 + 4);
    if (offset > size_ || length > size_ - offset) return {};
    return {reinterpret_cast<const char*>(bytes_ + offset), length};
  }

  const unsigned char* bytes_;
  size_t size_;
  uint32_t count_ = 0, originals_ = 0, translations_ = 0;
};

// UTF-8 to the ANSI code page; empty when a character has no place in it, so that a system
// whose code page cannot show Cyrillic keeps the English texts.
std::string ToAnsiCodePage(std::string_view utf8) {
  const int wideLength =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), nullptr, 0);
  if (wideLength <= 0) return {};
  std::wstring wide(wideLength, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), wideLength);
  BOOL lost = FALSE;
  const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength,
                                         nullptr, 0, nullptr, &lost);
  if (length <= 0 || lost) return {};
  std::string text(length, '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, text.data(), length,
                      nullptr, nullptr);
  return text;
}

}  // namespace

void UseUserLanguage() {
  russian = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN;
}

std::string Tr(const char* english) {
  if (russian) {
    static const Catalog catalog(kRussianCatalog, kRussianCatalogSize);
    const std::string_view translation = catalog.Find(english);
    if (!translation.empty()) {
      std::string text = ToAnsiCodePage(translation);
      if (!text.empty()) return text;
    }
  }
  return english;
}

}  // namespace i18n
