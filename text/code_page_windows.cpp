#include <windows.h>

#include "i18n/translation.h"
#include "text/code_page.h"

namespace text {
namespace {

// what names the text (a TrLater text) for the error.
std::u16string MultiByteToUtf16(UINT codePage, std::string_view text, const char* what) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length == 0) {
    throw CodePageError(i18n::Tr("%1 cannot be converted to UTF-16", {i18n::Tr(what)}));
  }
  std::u16string out(static_cast<size_t>(length), u'\0');
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size,
                      reinterpret_cast<wchar_t*>(out.data()), length);
  return out;
}

std::string Utf16ToMultiByte(UINT codePage, std::u16string_view text, const char* what) {
  if (text.empty()) return {};
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int size = static_cast<int>(text.size());
  BOOL lost = FALSE;
  BOOL* lostPtr = codePage == CP_UTF8 ? nullptr : &lost;
  const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  const int length = WideCharToMultiByte(codePage, flags, wide, size, nullptr, 0, nullptr, lostPtr);
  if (length == 0 || lost)
    throw CodePageError(i18n::Tr("%1 cannot be converted", {i18n::Tr(what)}));
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(codePage, flags, wide, size, out.data(), length, nullptr, nullptr);
  return out;
}

}  // namespace

struct CodePage::Converters {};

CodePage::CodePage(std::string name) : name_(std::move(name)) {
  RequireAsciiCompatible();
}
CodePage::~CodePage() = default;
CodePage::CodePage(CodePage&&) noexcept = default;
CodePage& CodePage::operator=(CodePage&&) noexcept = default;

const char* CodePage::DefaultName() {
  return "ANSI";
}

std::u16string CodePage::ToUtf16(std::string_view text) const {
  return MultiByteToUtf16(CP_ACP, text, i18n::TrLater("text in the ANSI code page"));
}

std::string CodePage::FromUtf16(std::u16string_view text) const {
  return Utf16ToMultiByte(CP_ACP, text, i18n::TrLater("text for the ANSI code page"));
}

std::string CodePage::FromUtf8(std::string_view utf8) const {
  return FromUtf16(Utf8ToUtf16(utf8));
}

std::string Utf16ToUtf8(std::u16string_view text) {
  return Utf16ToMultiByte(CP_UTF8, text, i18n::TrLater("UTF-16 text"));
}

std::u16string Utf8ToUtf16(std::string_view text) {
  return MultiByteToUtf16(CP_UTF8, text, i18n::TrLater("UTF-8 text"));
}

}  // namespace text
