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

TEST(CodePage, OtherCodePageByName) {
  const CodePage utf8("UTF-8");
  EXPECT_EQ(utf8.ToUtf16("Иванов"), u"Иванов");
  EXPECT_EQ(utf8.FromUtf8("здание"), "здание");
  EXPECT_EQ(CodePage("KOI8-R").FromUtf8("дом"), "\xC4\xCF\xCD");
}

#ifdef _WIN32
// Windows names its code pages by number too, whatever the ANSI code page is.
TEST(CodePage, WindowsCodePageByNumberOrName) {
  for (const char* name : {"1251", "CP1251", "windows-1251"}) {
    EXPECT_EQ(CodePage(name).FromUtf8("Здание"), "\xC7\xE4\xE0\xED\xE8\xE5") << name;
  }
  EXPECT_EQ(CodePage("65001").ToUtf16("\xD0\x94"), u"Д");
  EXPECT_THROW(CodePage("99999"), text::CodePageError);
  EXPECT_THROW(CodePage("1251x"), text::CodePageError);
}
#endif

#ifndef _WIN32
// Windows reads 0x98 of Windows-1251 as U+0098.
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

// A data file's text in a message: what the message's character set lacks, and bytes that the
// data file's code page does not define, are shown, never dropped or passed on raw.
TEST(CodePage, ShownTextKeepsEveryCharacterVisible) {
  const CodePage cp1251("WINDOWS-1251");
  const CodePage utf8("UTF-8");
  const struct {
    const CodePage& from;
    std::string bytes;
    const CodePage& to;
    size_t max;
    std::string shown;
  } cases[] = {
      {cp1251, cp1251.FromUtf8("один"), utf8, SIZE_MAX, "один"},
      {utf8, "ab\xFF\xD0\xB2", cp1251, SIZE_MAX, "ab<0xFF>" + cp1251.FromUtf8("в")},
      {utf8, "日本 дом", cp1251, SIZE_MAX, "<U+65E5><U+672C> " + cp1251.FromUtf8("дом")},
      {utf8, "a\xD0\xFF\xD0\xB1", utf8, SIZE_MAX, "a<0xD0><0xFF>б"},
      {utf8, "\xF0\x9F\x98\x80", cp1251, SIZE_MAX, "<U+1F600>"},
      {cp1251, cp1251.FromUtf8("абвг"), utf8, 3, "абв..."},
      {utf8, "\xFF\xFF\xFF\xFF", utf8, 2, "<0xFF><0xFF>..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::ShownText(c.from, c.bytes, c.to, c.max), c.shown) << c.bytes;
  }
}

}  // namespace
