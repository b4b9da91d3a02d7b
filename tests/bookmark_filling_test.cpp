/*
 * Tests that run layouts::InsertIntoBookmarkName against a RecordingWord, which logs every Word
 * request it receives so the tests can compare the exact sequence. They cover both write modes, a
 * bookmark the template lacks, which gets only the Exists query, and a Word failure. That failure
 * comes back as a FillFailure that names the bookmark and still carries the WordError as its
 * cause. The last test checks how TraceWord::Quote spells UTF-16 text as a VBA-style string
 * expression in that log.
 */
#include "layouts/bookmark_filling.h"

#include <gtest/gtest.h>

#include "layouts/fill_failure.h"
#include "tests/support/test_support.h"

namespace {

using layouts::BookmarkWrite;
using testing_support::RecordingWord;
using Lines = std::vector<std::string>;

TEST(InsertIntoBookmarkName, BothVariants) {
  RecordingWord word;
  const auto& cp = testing_support::Windows1251();
  layouts::InsertIntoBookmarkName(word, cp, BookmarkWrite::kInsertAfter, "KadUses",
                                  testing_support::Cp1251("Иванов И. И."));
  // Even an empty text takes the full select-and-type path: Select, then TypeText of "".
  layouts::InsertIntoBookmarkName(word, cp, BookmarkWrite::kSelectAndType, "Docum", "");
  EXPECT_EQ(word.Requests(), (Lines{
                                 "Bookmarks.Exists(\"KadUses\")",
                                 "Bookmarks(\"KadUses\").Range.InsertAfter \"Иванов И. И.\"",
                                 "Bookmarks.Exists(\"Docum\")",
                                 "Bookmarks(\"Docum\").Select",
                                 "Selection.TypeText \"\"",
                             }));
}

TEST(InsertIntoBookmarkName, MissingBookmarkIsPassedOver) {
  RecordingWord word;
  // An empty set means the template has no bookmarks at all, so Exists answers false and no write
  // request follows.
  word.bookmarks = std::set<std::string>{};
  layouts::InsertIntoBookmarkName(word, testing_support::Windows1251(), BookmarkWrite::kInsertAfter,
                                  "Name", "x");
  EXPECT_EQ(word.Requests(), (Lines{"Bookmarks.Exists(\"Name\")"}));
}

TEST(InsertIntoBookmarkName, FailureNamesTheBookmark) {
  RecordingWord word;
  // The second request fails: Exists succeeds and the Select that follows it throws.
  word.failAt = 2;
  EXPECT_THROW(
      {
        try {
          layouts::InsertIntoBookmarkName(word, testing_support::Windows1251(),
                                          BookmarkWrite::kSelectAndType, "KadNumber", "x");
        } catch (const layouts::FillFailure& e) {
          EXPECT_STREQ(e.what(), "bookmark \"KadNumber\": Word failed");
          EXPECT_TRUE(layouts::CausedBy<word::WordError>(e));
          // Rethrown after the message is checked, so that EXPECT_THROW can also confirm the
          // exception's type.
          throw;
        }
      },
      layouts::FillFailure);
}

TEST(TraceWord, QuotesTextsReadably) {
  EXPECT_EQ(word::TraceWord::Quote(u""), "\"\"");
  EXPECT_EQ(word::TraceWord::Quote(u"a\"b"), "\"a\"\"b\"");
  // CR and LF are not put inside the quotes; each becomes its named constant, joined to the text
  // with &.
  EXPECT_EQ(word::TraceWord::Quote(u"A\r\nB"), "\"A\" & vbCr & vbLf & \"B\"");
  EXPECT_EQ(word::TraceWord::Quote(u"\t"), "vbTab");
  EXPECT_EQ(word::TraceWord::Quote(std::u16string(u"x\0", 2)), "\"x\" & Chr(0)");
  // Nothing that would act on the terminal the trace is read on, or show there as nothing.
  EXPECT_EQ(word::TraceWord::Quote(u"a\u009B"
                                   "b\u200E\u007F"),
            "\"a\" & ChrW(155) & \"b\" & ChrW(8206) & ChrW(127)");
}

}  // namespace
