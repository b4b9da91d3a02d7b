#include <errno.h>
#include <iconv.h>

#include <cstdio>
#include <vector>

#include "i18n/translation.h"
#include "text/code_page.h"

namespace text {
namespace {

// One iconv descriptor, closed with its owner.
class Iconv {
 public:
  Iconv(const std::string& to, const std::string& from)
      : cd_(iconv_open(to.c_str(), from.c_str())) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw CodePageError(
          i18n::Tr("unknown code page: %1",
                   {ShownCodePageName(to == "UTF-16LE" || to == "UTF-8" ? from : to)}));
    }
  }
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // Converts the whole input or raises, naming the offset of the first bad byte.
  // what names the text (a TrLater text, %1 the code page's name) for the error.
  std::string Convert(std::string_view in, const char* what, const std::string& name = {}) const {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    out.resize(in.size() * 4 + 16);
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
      if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) {
        const size_t used = out.size() - outLeft;
        out.resize(out.size() * 2);
        outPtr = out.data() + used;
        outLeft = out.size() - used;
        continue;
      }
      const size_t offset = in.size() - inLeft;
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(in[offset]));
      throw CodePageError(i18n::Tr("%1: byte %2 at offset %3 cannot be converted",
                                   {i18n::Tr(what, {name}), byte, std::to_string(offset)}));
    }
    iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
    out.resize(out.size() - outLeft);
    return out;
  }

 private:
  iconv_t cd_;
};

std::u16string FromUtf16LeBytes(const std::string& bytes) {
  std::u16string text(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  return text;
}

std::string ToUtf16LeBytes(std::u16string_view text) {
  std::string bytes(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  return bytes;
}

const Iconv& Utf16ToUtf8Converter() {
  static const Iconv converter("UTF-8", "UTF-16LE");
  return converter;
}

const Iconv& Utf8ToUtf16Converter() {
  static const Iconv converter("UTF-16LE", "UTF-8");
  return converter;
}

}  // namespace

struct CodePage::Converters {
  Converters(const std::string& name) : toUtf16("UTF-16LE", name), fromUtf16(name, "UTF-16LE") {}
  Iconv toUtf16;
  Iconv fromUtf16;
};

CodePage::CodePage(std::string name)
    : name_(std::move(name)), converters_(std::make_unique<Converters>(name_)) {
  RequireAsciiCompatible();
}
CodePage::~CodePage() = default;
CodePage::CodePage(CodePage&&) noexcept = default;
CodePage& CodePage::operator=(CodePage&&) noexcept = default;

const CodePage& LocaleCodePage() {
  static const CodePage codePage(i18n::LocaleCharset());
  return codePage;
}

const char* CodePage::DefaultName() {
  return "WINDOWS-1251";
}

std::u16string CodePage::ToUtf16(std::string_view text) const {
  return FromUtf16LeBytes(converters_->toUtf16.Convert(text, i18n::TrLater("text in %1"), name_));
}

std::string CodePage::FromUtf16(std::u16string_view text) const {
  return converters_->fromUtf16.Convert(ToUtf16LeBytes(text), i18n::TrLater("text for %1"), name_);
}

std::string CodePage::FromUtf8(std::string_view utf8) const {
  return FromUtf16(Utf8ToUtf16(utf8));
}

std::string Utf16ToUtf8(std::u16string_view text) {
  return Utf16ToUtf8Converter().Convert(ToUtf16LeBytes(text), i18n::TrLater("UTF-16 text"));
}

std::u16string Utf8ToUtf16(std::string_view text) {
  return FromUtf16LeBytes(Utf8ToUtf16Converter().Convert(text, i18n::TrLater("UTF-8 text")));
}

}  // namespace text
