#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "i18n/translation.h"
#include "text/code_page.h"

namespace text {
namespace {

// what names the text (a TrLater text, %1 the code page's name) for the error.
std::u16string MultiByteToUtf16(UINT codePage, std::string_view text, const char* what,
                                const std::string& name) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length == 0) {
    throw CodePageError(i18n::Tr("%1 cannot be converted to UTF-16", {i18n::Tr(what, {name})}));
  }
  std::u16string out(static_cast<size_t>(length), u'\0');
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size,
                      reinterpret_cast<wchar_t*>(out.data()), length);
  return out;
}

std::string Utf16ToMultiByte(UINT codePage, std::u16string_view text, const char* what,
                             const std::string& name) {
  if (text.empty()) return {};
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int size = static_cast<int>(text.size());
  // UTF-8 and GB18030 have every character; they take no default character to report a loss.
  const bool unicode = codePage == CP_UTF8 || codePage == 54936;
  BOOL lost = FALSE;
  BOOL* lostPtr = unicode ? nullptr : &lost;
  const DWORD flags = unicode ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  const int length = WideCharToMultiByte(codePage, flags, wide, size, nullptr, 0, nullptr, lostPtr);
  if (length == 0 || lost)
    throw CodePageError(i18n::Tr("%1 cannot be converted", {i18n::Tr(what, {name})}));
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(codePage, flags, wide, size, out.data(), length, nullptr, nullptr);
  return out;
}

std::string Upper(std::string_view name) {
  std::string upper(name);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper;
}

// The Windows code page that name gives: "ANSI", a number, "CP" or "WINDOWS-" and a number, or
// one of the names that iconv has for the code pages of Russian texts; 0 when none.
UINT CodePageNumber(std::string_view name) {
  const std::string upper = Upper(name);
  if (upper == "ANSI") return GetACP();
  static constexpr std::pair<std::string_view, UINT> kNames[] = {
      {"UTF-8", CP_UTF8}, {"UTF8", CP_UTF8},     {"KOI8-R", 20866},  {"KOI8-U", 21866},
      {"IBM866", 866},    {"ISO-8859-5", 28595}, {"GB18030", 54936},
  };
  for (const auto& [known, number] : kNames) {
    if (upper == known) return number;
  }
  std::string_view digits = upper;
  for (std::string_view prefix : {"WINDOWS-", "CP"}) {
    if (digits.substr(0, prefix.size()) == prefix) {
      digits.remove_prefix(prefix.size());
      break;
    }
  }
  if (digits.empty() || digits.size() > 5 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return 0;
  }
  return static_cast<UINT>(std::atoi(std::string(digits).c_str()));
}

}  // namespace

struct CodePage::Converters {
  UINT number;
};

CodePage::CodePage(std::string name) : name_(std::move(name)) {
  const UINT number = CodePageNumber(name_);
  if (number == 0 || !IsValidCodePage(number)) {
    throw CodePageError(i18n::Tr("unknown code page: %1", {ShownCodePageName(name_)}));
  }
  if (Upper(name_) == "ANSI") name_ = "ANSI (" + std::to_string(number) + ")";
  converters_ = std::make_unique<Converters>(Converters{number});
  RequireAsciiCompatible();
}
CodePage::~CodePage() = default;
CodePage::CodePage(CodePage&&) noexcept = default;
CodePage& CodePage::operator=(CodePage&&) noexcept = default;

const CodePage& LocaleCodePage() {
  static const CodePage codePage("ANSI");
  return codePage;
}

const char* CodePage::DefaultName() {
  return "ANSI";
}

std::u16string CodePage::ToUtf16(std::string_view text) const {
  return MultiByteToUtf16(converters_->number, text, i18n::TrLater("text in %1"), name_);
}

std::string CodePage::FromUtf16(std::u16string_view text) const {
  return Utf16ToMultiByte(converters_->number, text, i18n::TrLater("text for %1"), name_);
}

std::string CodePage::FromUtf8(std::string_view utf8) const {
  return FromUtf16(Utf8ToUtf16(utf8));
}

std::string Utf16ToUtf8(std::u16string_view text) {
  return Utf16ToMultiByte(CP_UTF8, text, i18n::TrLater("UTF-16 text"), {});
}

std::u16string Utf8ToUtf16(std::string_view text) {
  return MultiByteToUtf16(CP_UTF8, text, i18n::TrLater("UTF-8 text"), {});
}

}  // namespace text
