// File names as the file system has them. On POSIX a name is bytes, usually in the locale's
// character set; one copied from elsewhere (a Windows-1251 name under a UTF-8 locale) need not
// be valid in it. Names cross the Word seam as UTF-16 like every text, so a name that does not
// decode keeps its bytes: each byte from 0x80 travels as the lone surrogate U+DC80 to U+DCFF,
// and comes back as the same byte.
#pragma once

#include <string>
#include <string_view>

#include "text/code_page.h"

namespace text {

std::u16string FileNameToUtf16(const CodePage& charset, std::string_view name);
std::string FileNameFromUtf16(const CodePage& charset, std::u16string_view name);

// A file name, or another text of the command line, in its character set (the locale's,
// text::LocaleCodePage) for a message in it, as text::ShownText shows an outside text: a byte that
// does not decode as
// "<0x98>", a control or an invisible character as "<U+001B>".
std::string ShownFileName(std::string_view name);

}  // namespace text
