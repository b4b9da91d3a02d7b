/*
 * Exercises the data file reader, the integer-line parser and the row-line splitter through tables
 * of named cases. A DataFile is opened on a path (a temporary file, a device or a pipe
 * descriptor), and ReadDataLine is then called repeatedly; CurrentLine, IsEndOfData, LineNumber
 * and ReadsAsUtf8 are checked after those reads. Refusals arrive as DataFileError, thrown by the
 * constructor when a document or UTF-16/UTF-32 text is opened and by ReadDataLine when a line is
 * too long, and their exact texts are compared. ParseIntegerLine and SplitRowLine are free
 * functions checked input by input.
 */
#include "datafile/data_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "datafile/integer_line.h"
#include "datafile/row_line.h"
#include "tests/support/test_support.h"

namespace {

using datafile::DataFile;
using testing_support::Cp1251;
using testing_support::TempFile;
using testing_support::Windows1251;
using Lines = std::vector<std::string>;

// Every line the reader gives up to the end of data, and whether each read left data.
Lines ReadAll(const std::string& bytes, const std::string& byteOrderMark = {}) {
  TempFile file("data.txt", bytes);
  DataFile data(file.PathString(), byteOrderMark);
  Lines lines;
  // The guard caps the loop at 100 reads, so a reader that never reports the end of data fails the
  // comparison instead of hanging the test.
  for (int guard = 0; guard < 100; ++guard) {
    data.ReadDataLine();
    // End of data is checked before the line is kept, so the empty line read past the end is never
    // part of the result.
    if (data.IsEndOfData()) break;
    lines.push_back(data.CurrentLine());
  }
  return lines;
}

TEST(DataFile, LineBreaks) {
  struct Case {
    const char* name;
    std::string bytes;
    Lines lines;
  };
  // Byte strings that hold a Ctrl-Z are split after the escape so the following letters are not
  // read as more hex digits, and they are given an explicit length; "a\r\nb\x1Ac\r\nd" is 9 bytes.
  const Case cases[] = {
      {"CR LF and lone LF", "a\r\nb\nc", {"a", "b", "c"}},
      {"lone CR is dropped", "a\rb\r\nc\r", {"ab", "c"}},
      {"CR CR LF", "a\r\r\nb", {"a", "b"}},
      {"empty line in the middle", "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"final empty line is the end of data", "a\r\n\r\n", {"a"}},
      {"Ctrl-Z ends the text",
       std::string("a\r\nb\x1A"
                   "c\r\nd",
                   9),
       {"a", "b"}},
      {"Ctrl-Z at a line start",
       std::string("a\n\x1A"
                   "b\n",
                   5),
       {"a"}},
      {"empty file", "", {}},
      {"blank line is no empty line", "a\n \n", {"a", " "}},
  };
  // Each case's name is streamed into the failure message, so a failing row names itself.
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.bytes), c.lines) << c.name;
}

TEST(DataFile, LongLineAcrossBufferRefills) {
  // A 300000-byte line must come back whole, although it cannot fit in a single buffer fill.
  const std::string longLine(300000, 'x');
  EXPECT_EQ(ReadAll(longLine + "\r\n" + "y"), (Lines{longLine, "y"}));
  // A CR LF split across two buffer fills is one break.
  const std::string split(64 * 1024 - 1, 'z');
  EXPECT_EQ(ReadAll(split + "\r\nq"), (Lines{split, "q"}));
}

TEST(DataFile, AByteOrderMarkAtTheStartIsNoText) {
  const std::string utf8 = "\xEF\xBB\xBF";
  const struct {
    const char* name;
    std::string bytes;
    std::string mark;
    Lines lines;
  } cases[] = {
      {"the mark before the first line", utf8 + "77:01\r\nb", utf8, {"77:01", "b"}},
      {"the mark before an empty first line", utf8 + "\r\nb", utf8, {"", "b"}},
      {"a file of the mark alone", utf8, utf8, {}},
      {"the mark elsewhere is text", "a\n" + utf8 + "b", utf8, {"a", utf8 + "b"}},
      {"the mark twice: the second is text", utf8 + utf8 + "a", utf8, {utf8 + "a"}},
      {"the UTF-8 mark in a code page without a mark", utf8 + "a", "", {"a"}},
      {"the code page's own mark",
       "\x84\x31\x95\x33"
       "a",
       "\x84\x31\x95\x33",
       {"a"}},
      {"the start of a mark only",
       "\xEF\xBB"
       "a",
       utf8,
       {"\xEF\xBB"
        "a"}},
  };
  // The cases show that a mark is dropped only at the very start, only once and only when it is
  // complete, and that the UTF-8 mark is dropped even when the code page has no mark of its own.
  for (const auto& c : cases) EXPECT_EQ(ReadAll(c.bytes, c.mark), c.lines) << c.name;
}

// A line is bounded, wherever it stands and however it arrives; the refusal is a data file
// failure, and the reader counts the line it refused.
TEST(DataFile, ALineBeyondTheLimitIsRefused) {
  const size_t limit = DataFile::kMaxLineLength;
  // A line of exactly the limit is still read, followed by "y": two lines.
  EXPECT_EQ(ReadAll(std::string(limit, 'x') + "\r\ny").size(), 2u);
  const struct {
    const char* name;
    std::string path;  // empty: a file of these bytes
    std::string bytes;
    long line;
  } cases[] = {
      {"one byte beyond, on line 2", "", "a\r\n" + std::string(limit + 1, 'x') + "\r\n", 2},
      {"a file without line breaks", "", std::string(3 * limit, 'x'), 1},
      {"lone CRs do not end a line", "", std::string(limit, 'x') + "\rxx\n", 1},
#ifndef _WIN32
      {"a device that never ends", "/dev/zero", "", 1},
#endif
  };
  // An empty path means the case's bytes in a temporary file; otherwise the named device is read,
  // and /dev/zero gives bytes without a line break for ever.
  for (const auto& c : cases) {
    TempFile file("data.txt", c.bytes);
    DataFile data(c.path.empty() ? file.PathString() : c.path);
    try {
      // Three reads reach the refused line in every case; reaching ADD_FAILURE means no read
      // threw.
      for (int i = 0; i < 3; ++i) data.ReadDataLine();
      ADD_FAILURE() << c.name << ": read";
    } catch (const datafile::DataFileError& e) {
      EXPECT_EQ(std::string(e.what()),
                "the line is longer than 1 MiB, too long for a data file; is this a binary file?")
          << c.name;
      // The line number counts the refused line itself: 2 when the long line follows "a".
      EXPECT_EQ(data.LineNumber(), c.line) << c.name;
    }
  }
}

TEST(DataFile, PastTheEndReadsEmptyLinesAndCountsOn) {
  TempFile file("data.txt", "only");
  DataFile data(file.PathString());
  data.ReadDataLine();
  EXPECT_EQ(data.CurrentLine(), "only");
  EXPECT_FALSE(data.IsEndOfData());
  // Two reads past the single line both succeed, leave an empty current line and still count, so
  // LineNumber is 3.
  data.ReadDataLine();
  data.ReadDataLine();
  EXPECT_EQ(data.CurrentLine(), "");
  EXPECT_TRUE(data.IsEndOfData());
  EXPECT_EQ(data.LineNumber(), 3);
}

TEST(DataFile, OpenFailuresGiveThePlatformTexts) {
  TempFile file("data.txt", "x");
  const auto message = [](const std::string& path) {
    try {
      DataFile data(path);
    } catch (const datafile::DataFileError& e) {
      return std::string(e.what());
    }
    return std::string("opened");
  };
  // The missing file sits in the existing temporary directory, so only the file name is absent.
  const std::string missing = (file.Path().parent_path() / "missing.txt").string();
  EXPECT_EQ(message(missing), "File not found: " + missing);
  // A path that continues past a regular file as if it were a directory is refused as an invalid
  // filename.
  EXPECT_EQ(message(file.PathString() + "/x"), "Invalid filename: " + file.PathString() + "/x");
  // Opening the directory itself is refused as access denied.
  EXPECT_EQ(message(file.Path().parent_path().string()),
            "File access denied: " + file.Path().parent_path().string());
  // A code with no text of its own is shown by its number.
  EXPECT_EQ(datafile::IoErrorText(1000), "I/O error 1000");
}

// A file that begins as a document does, also after the UTF-8 byte-order mark that an editor
// writes, is refused when it is opened, before a line is read, whatever its code page; so is a
// UTF-16 text, which the programs do not read. Text that merely begins with the same letters is
// read.
TEST(DataFile, ADocumentIsRefusedAsNoText) {
  const std::string utf16 = ", which the programs do not read: save it as Windows-1251 or UTF-8";
  const struct {
    const char* name;
    std::string bytes;
    std::string refusal;  // after "the data file PATH is "; empty: read as text
  } cases[] = {
      {"a .docx package", std::string("PK\x03\x04\x14\0\x06\0", 8) + "[Content_Types].xml",
       "a ZIP package (such as a .docx document), not a text file"},
      {"an empty ZIP package", std::string("PK\x05\x06", 4) + std::string(18, '\0'),
       "a ZIP package (such as a .docx document), not a text file"},
      {"a Word 97-2003 document", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10),
       "an OLE2 compound file (such as a Word 97-2003 document), not a text file"},
      {"RTF", "{\\rtf1\\ansi hello}", "an RTF document, not a text file"},
      {"a PDF", "%PDF-1.7\n%\xE2\xE3", "a PDF document, not a text file"},
      {"a PDF after Notepad's byte-order mark", "\xEF\xBB\xBF%PDF-1.7\n",
       "a PDF document, not a text file"},
      {"RTF after the byte-order mark", "\xEF\xBB\xBF{\\rtf1 hello}",
       "an RTF document, not a text file"},
      {"a package after the byte-order mark", "\xEF\xBB\xBFPK\x03\x04",
       "a ZIP package (such as a .docx document), not a text file"},
      {"a compound file after the byte-order mark",
       std::string("\xEF\xBB\xBF\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 11),
       "an OLE2 compound file (such as a Word 97-2003 document), not a text file"},
      {"UTF-16, little-endian",
       std::string("\xFF\xFE"
                   "7\0"
                   "7\0",
                   6),
       "UTF-16 text (it begins with a UTF-16 byte-order mark)" + utf16},
      {"UTF-16, big-endian",
       std::string("\xFE\xFF\0"
                   "7\0"
                   "7",
                   6),
       "UTF-16 text (it begins with a UTF-16 byte-order mark)" + utf16},
      {"UTF-16 of a PDF", std::string("\xFF\xFE%\0P\0", 6),
       "UTF-16 text (it begins with a UTF-16 byte-order mark)" + utf16},
      {"UTF-32, little-endian",
       std::string("\xFF\xFE\0\0"
                   "7\0\0\0",
                   8),
       "UTF-32 text (it begins with a UTF-32 byte-order mark)" + utf16},
      {"UTF-32, big-endian",
       std::string("\0\0\xFE\xFF\0\0\0"
                   "7",
                   8),
       "UTF-32 text (it begins with a UTF-32 byte-order mark)" + utf16},
      {"text that begins with PK", "PK 77:01\r\n", ""},
      {"text that begins with a brace", "{rtf}\r\n", ""},
      {"a lone 0xFF",
       "\xFF"
       "77\r\n",
       ""},
      {"an empty file", "", ""},
  };
  // Cases with embedded NUL bytes are built with explicit lengths, since a literal would stop at
  // the first NUL.
  for (const auto& c : cases) {
    TempFile file("data.txt", c.bytes);
    std::string refusal;
    try {
      // Only the constructor runs: each refusal must come on open, before any line is read.
      DataFile data(file.PathString());
    } catch (const datafile::DataFileError& e) {
      refusal = e.what();
    }
    const std::string expected =
        c.refusal.empty() ? "" : "the data file " + file.PathString() + " is " + c.refusal;
    EXPECT_EQ(refusal, expected) << c.name;
  }
}

// A data file that holds more than ASCII, all of it valid UTF-8, is most likely UTF-8 text,
// which the lines read so far tell; a Windows-1251 text with Cyrillic practically never is.
TEST(DataFile, ItTellsWhetherItsLinesReadAsUtf8) {
  const struct {
    const char* name;
    std::string bytes;
    bool utf8;
  } cases[] = {
      {"ASCII only", "77:01\r\n#3\r\n", false},
      {"Cyrillic in UTF-8", "77:01\r\n\xD0\x94\xD0\xBE\xD0\xBC\r\n#3", true},
      {"Cyrillic in Windows-1251", Cp1251("Дом\r\nСоколова\r\n"), false},
      {"UTF-8, then a line in Windows-1251", "\xD0\x94\r\n" + Cp1251("Дом") + "\r\n", false},
      {"Windows-1251, then a line in UTF-8", Cp1251("Дом") + "\r\n\xD0\x94\r\n", false},
      {"a character cut by a line break", "\xD0\r\n\x94\r\n", false},
      {"an overlong form", "\xC0\xAF\r\n", false},
  };
  for (const auto& c : cases) {
    TempFile file("data.txt", c.bytes);
    DataFile data(file.PathString());
    // Five reads cover every line of every case; reads past the end give empty lines that leave
    // the answer unchanged.
    for (int i = 0; i < 5; ++i) data.ReadDataLine();
    EXPECT_EQ(data.ReadsAsUtf8(), c.utf8) << c.name;
  }
}

#ifndef _WIN32
// The first read is made when the file is opened; from a pipe, whose bytes cannot be read
// twice, every line still comes.
TEST(DataFile, APipeIsReadWhole) {
  // The shell's printf writes two CR LF lines into the pipe.
  FILE* pipe = popen("printf 'a\\r\\nb\\r\\n'", "r");
  ASSERT_NE(pipe, nullptr);
  // The pipe's descriptor is opened by its /dev/fd path, a path whose bytes can be read only once.
  DataFile data("/dev/fd/" + std::to_string(fileno(pipe)));
  Lines lines;
  for (data.ReadDataLine(); !data.IsEndOfData(); data.ReadDataLine()) {
    lines.push_back(data.CurrentLine());
  }
  // The reader is closed before pclose waits for the child and closes the stream.
  data.Close();
  pclose(pipe);
  EXPECT_EQ(lines, (Lines{"a", "b"}));
}
#endif

TEST(IntegerLine, AcceptsWhatTheProgramsAlwaysAccepted) {
  const std::pair<const char*, int32_t> cases[] = {
      {"1", 1},
      {" 1", 1},
      {"+1", 1},
      {"01", 1},
      {"$1", 1},
      {"x1", 1},
      {"X1", 1},
      {"0x1F", 31},
      {"0X1f", 31},
      {"-1", -1},
      {"  -$10", -16},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"$FFFFFFFF", -1},
      {"$7FFFFFFF", INT32_MAX},
  };
  // The cases show a sign before the hex prefix ("  -$10" is -16) and hex values taken as 32-bit
  // patterns, so "$FFFFFFFF" is -1.
  for (const auto& [line, value] : cases)
    EXPECT_EQ(datafile::ParseIntegerLine(line, Windows1251()), value) << line;
}

TEST(IntegerLine, RefusesEverythingElse) {
  // Leading spaces are skipped but a tab is not, a trailing space is refused, and hex wider than
  // 32 bits ("$100000000") is refused like decimal overflow.
  for (const char* line :
       {"", " ", "1 ", "one", "+", "-", "$", "0x", "1.0", "+-1", "\t1", "2147483648", "-2147483649",
        "$100000000", "$G", "1e3", "99999999999999999999"}) {
    EXPECT_THROW(datafile::ParseIntegerLine(line, Windows1251()), datafile::ConversionError)
        << '"' << line << '"';
  }
  // The line is shown in the messages' character set, whatever the data file's.
  const std::pair<std::string, std::string> shown[] = {
      {"one", "'one' is not a valid integer value"},
      {Cp1251("один"), "'один' is not a valid integer value"},
      {std::string(50, '7') + "x",
       "'" + std::string(40, '7') + "...' is not a valid integer value"},
  };
  for (const auto& [line, message] : shown) {
    try {
      datafile::ParseIntegerLine(line, Windows1251());
      ADD_FAILURE() << line;
    } catch (const datafile::ConversionError& e) {
      // The expected text is written in UTF-8 and converted to the locale code page before
      // comparing, which matches the message even when the line came in Windows-1251.
      EXPECT_EQ(e.what(), text::LocaleCodePage().FromUtf8(message));
    }
  }
}

TEST(RowLine, SplitsAtSemicolons) {
  const std::pair<const char*, Lines> cases[] = {
      {"A;B;C", {"A", "B", "C"}}, {"A;B;", {"A", "B"}}, {"A;;B", {"A", "", "B"}},
      {";B", {"", "B"}},          {"ABC", {"ABC"}},     {"", {}},
      {" a ; b", {" a ", " b"}},  {";;", {"", ""}},
  };
  // A final empty piece after the last semicolon is dropped, so ";;" gives two empty pieces rather
  // than three, and spaces around pieces are kept.
  for (const auto& [line, values] : cases)
    EXPECT_EQ(datafile::SplitRowLine(line, 10), values) << line;
}

TEST(RowLine, SurplusPiecesAreDropped) {
  // Nine pieces with a limit of 7 keep the first seven; the rest are discarded without error.
  EXPECT_EQ(datafile::SplitRowLine("1;2;3;4;5;6;7;8;9", 7),
            (Lines{"1", "2", "3", "4", "5", "6", "7"}));
}

}  // namespace
