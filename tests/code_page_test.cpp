#include "text/code_page.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

using text::CodePage;

TEST(CodePage, Windows1251CyrillicRoundTrips) {
  const CodePage cp("WINDOWS-1251");
  const std::string bytes = cp.FromUtf8("Здание №1");
  EXPECT_EQ(bytes, std::string("\xC7\xE4\xE0\xED\xE8\xE5 \xB9\x31"));
  EXPECT_EQ(cp.ToUtf16(bytes), u"Здание №1");
  EXPECT_EQ(text::Utf16ToUtf8(cp.ToUtf16(bytes)), "Здание №1");
}

// On Windows the code page is always the system's ANSI code page, whatever the name says.
#ifndef _WIN32
TEST(CodePage, OtherCodePageByName) {
  const CodePage utf8("UTF-8");
  EXPECT_EQ(utf8.ToUtf16("Иванов"), u"Иванов");
  EXPECT_EQ(utf8.FromUtf8("здание"), "здание");
}

TEST(CodePage, UndefinedByteIsAnErrorNotALoss) {
  const CodePage cp("WINDOWS-1251");
  // 0x98 is the one byte that Windows-1251 leaves undefined.
  EXPECT_THROW(cp.ToUtf16("ab\x98"), text::CodePageError);
  EXPECT_THROW(CodePage("UTF-8").ToUtf16("\xFF"), text::CodePageError);
}

TEST(CodePage, ItsByteOrderMarkIsUFeffInIt) {
  EXPECT_EQ(CodePage("UTF-8").ByteOrderMark(), "\xEF\xBB\xBF");
  EXPECT_EQ(CodePage("GB18030").ByteOrderMark(), "\x84\x31\x95\x33");
  EXPECT_EQ(CodePage("WINDOWS-1251").ByteOrderMark(), "");
}

TEST(CodePage, UnknownOrIncompatibleCodePageIsRefused) {
  EXPECT_THROW(CodePage("NO-SUCH-CODEPAGE"), text::CodePageError);
  EXPECT_THROW(CodePage("UTF-16LE"), text::CodePageError);
}

#endif

TEST(CodePage, CharacterMissingFromTheCodePageIsRefused) {
  EXPECT_THROW(CodePage("WINDOWS-1251").FromUtf8("日本"), text::CodePageError);
}

}  // namespace
