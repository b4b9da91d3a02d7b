#include "text/code_page.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "text/file_name.h"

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

// A text from outside never reaches a terminal as a control, nor shows as nothing: the escape
// sequences that retitle a window or hide what follows, the C1 controls, DEL and the invisible
// formatting characters show as <U+XXXX>, in a data file's value, a file name or a part name.
TEST(CodePage, ShownTextShowsControlsAndInvisibleCharacters) {
  const CodePage cp1251("WINDOWS-1251");
  const CodePage utf8("UTF-8");
  const CodePage iso88595("ISO-8859-5");
  const struct {
    const CodePage& from;
    std::string bytes;
    const CodePage& to;
    std::string shown;
  } cases[] = {
      {cp1251,
       "a\x1B]0;title\x07"
       "b",
       utf8, "a<U+001B>]0;title<U+0007>b"},
      {cp1251, "\x1B[8m\x1B[2J", utf8, "<U+001B>[8m<U+001B>[2J"},
      {cp1251, "tab\there\r\n", utf8, "tab<U+0009>here<U+000D><U+000A>"},
      {cp1251, "del\x7F", utf8, "del<U+007F>"},
      // The C1 control CSI, read as UTF-8 and as ISO-8859-5, shown in either charset.
      {utf8,
       "\xC2\x9B"
       "31m",
       utf8, "<U+009B>31m"},
      {iso88595,
       "\x9B"
       "31m",
       cp1251, "<U+009B>31m"},
      {utf8, "\xC2\x85", cp1251, "<U+0085>"},
      // Bidi marks, embeddings and isolates, zero-width characters, the byte-order mark and the
      // soft hyphen, which would make 77:05:... look right.
      {utf8,
       "\u200E"
       "77:05:0004003:1547",
       utf8, "<U+200E>77:05:0004003:1547"},
      {utf8, "77\u200B:05", cp1251, "77<U+200B>:05"},
      {utf8,
       "\u202E"
       "cod.exe\u202C",
       utf8, "<U+202E>cod.exe<U+202C>"},
      {utf8, "\u2066x\u2069\u2068", utf8, "<U+2066>x<U+2069><U+2068>"},
      {utf8,
       "\uFEFF"
       "1\u00AD"
       "2\u2060",
       utf8, "<U+FEFF>1<U+00AD>2<U+2060>"},
      {cp1251, "\xAD", utf8, "<U+00AD>"},
      {utf8, "\u200D\u061C\U000E0041", utf8, "<U+200D><U+061C><U+E0041>"},
      // What shows stays as it is: Cyrillic, the no-break space, the numero sign.
      {cp1251, cp1251.FromUtf8("Дом\u00A0№ 5"), utf8, "Дом\u00A0№ 5"},
      {utf8, "Дом", cp1251, cp1251.FromUtf8("Дом")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::ShownText(c.from, c.bytes, c.to), c.shown) << c.bytes;
  }
  // File names (in the locale's charset, UTF-8 here) and the template's part names alike; a
  // byte of a name that does not decode shows as the byte.
  EXPECT_EQ(text::ShownFileName("plan\x1B[2J.txt"), "plan<U+001B>[2J.txt");
#ifndef _WIN32
  // The locale's charset of the tests (UTF-8 on POSIX; Windows has its ANSI code page).
  EXPECT_EQ(text::ShownFileName("\xC7\xE4.txt"), "<0xC7><0xE4>.txt");
  EXPECT_EQ(text::ShownFileName("план\u200F.txt"), "план<U+200F>.txt");
#endif
  EXPECT_EQ(text::ShownUtf8("word/\x1B]0;x\x07.xml"), "word/<U+001B>]0;x<U+0007>.xml");
  EXPECT_EQ(text::ShownText(utf8, text::FileNameToUtf16(utf8, "a\xFF\n")), "a<0xFF><U+000A>");
}

}  // namespace
