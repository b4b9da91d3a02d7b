// The system's 8-bit code page, in which the data file and every text of the programs are
// written, and its conversion to the UTF-16 that Word takes. This is the only place that
// converts between encodings.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace text {

class CodePageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CodePage {
 public:
  // On POSIX any iconv name (e.g. "WINDOWS-1251", "UTF-8"); on Windows "ANSI" (the system's
  // ANSI code page), a code page's number ("1251") or its name ("WINDOWS-1251", "CP1251",
  // "UTF-8", "KOI8-R", "CP866"). An unknown one raises CodePageError.
  explicit CodePage(std::string name);
  ~CodePage();
  CodePage(CodePage&&) noexcept;
  CodePage& operator=(CodePage&&) noexcept;

  // The code page of the documents served unless the command line names another.
  static const char* DefaultName();

  const std::string& Name() const { return name_; }

  // Bytes in this code page to UTF-16. A byte sequence that the code page does not define
  // raises CodePageError rather than being dropped.
  std::u16string ToUtf16(std::string_view text) const;
  // UTF-16 to bytes in this code page; a character that the code page lacks raises.
  std::string FromUtf16(std::u16string_view text) const;
  // A constant of the program, written in UTF-8 in the source, in this code page.
  std::string FromUtf8(std::string_view utf8) const;
  // U+FEFF in this code page (EF BB BF in UTF-8), which an editor may write at the start of a
  // file to mark its encoding; empty when the code page has no such character.
  std::string ByteOrderMark() const;

 private:
  // The data file's structure (';', '#', the digits) is read byte for byte as ASCII.
  void RequireAsciiCompatible() const;

  struct Converters;
  std::string name_;
  std::unique_ptr<Converters> converters_;
};

// A text from outside (a value of the data file, a file name, a name in the template) for a
// message, in this code page: a character that it lacks shows as "<U+0416>", and so does a
// character that would act or show as nothing on a terminal (text::IsInvisibleInMessage: an
// escape, a bidi mark, a zero-width space), so that what the message shows is what the text
// holds; a byte that a file name carries undecoded (text::FileNameToUtf16) shows as "<0x98>".
// Every outside text reaches a message through this function.
std::string ShownText(const CodePage& charset, std::u16string_view text);

// Bytes in the code page from (a data file's text) for a message in the code page to: each
// character as ShownText above shows it, and a byte that from does
// not define as "<0x98>", so that nothing is lost on the way. At most maxCharacters characters
// are shown, then "...".
std::string ShownText(const CodePage& from, std::string_view bytes, const CodePage& to,
                      size_t maxCharacters = SIZE_MAX);

// The character set of the programs' messages and of the command line's file names: on POSIX
// the locale's (the plain C locale is taken as UTF-8, as current systems name their files), on
// Windows the ANSI code page.
const CodePage& LocaleCodePage();

// A code page's name as the command line gives it, for a message, as ShownText shows it (a
// name in printable ASCII, as every code page's is, as it stands).
std::string ShownCodePageName(const std::string& name);

// A UTF-8 text from outside (the name of a part of the template) for a message in the locale's
// character set, as ShownText shows it.
std::string ShownUtf8(std::string_view utf8);

// UTF-16 and UTF-8, for what leaves the program as Unicode (the trace, the .docx XML).
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace text
