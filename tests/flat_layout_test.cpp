#include "layouts/flat/flat_layout.h"

#include <gtest/gtest.h>

#include "tests/support/layout_test_support.h"

namespace {

using testing_support::Concat;
using testing_support::DataLines;
using testing_support::LayoutRun;
using testing_support::Logged;
using testing_support::RunLayout;
using testing_support::WrittenTo;
using Lines = std::vector<std::string>;

// Lines 1 to 19 of a flat data file: organisation branch, type 2.
Lines Heading() {
  return {"-",
          "Технический план",
          "0",
          "ООО «Ромашка»",
          "7701234567",
          "1027700000000",
          "подготовлен",
          "Сидоров С. С.",
          "-",
          "+7 495 765-43-21",
          "пр. Мира, 5",
          "Сидоров С. С.",
          "Сидоров Семён Семёнович",
          "54321",
          "987-654-321 00",
          "СРО «Кадастр»",
          "CK-2",
          "2",
          "77:01:0002002:55"};
}

Lines Body() {
  // Section #3 holds one row of six fields, #5 and #11 one row of five, and #10 is followed by the
  // characteristic lines.
  Lines lines = {"#3", "1;2;3;4;5;6", "#5", "a;b;c;d;e", "#11", "k;l;m;n;o", "#10"};
  // The characteristic lines read c1 to c27, so the line feeding each bookmark can be traced in
  // the log by its number.
  for (int i = 1; i <= 27; ++i) {
    lines.push_back("c");
    lines.back() += std::to_string(i);
  }
  return lines;
}

TEST(FlatLayout, PartyBranchesLeaveTheOtherGroupAlone) {
  struct Case {
    const char* line3;
    const char* line6;
    Lines group;  // KadUses, SNILS, UsesDoc, UsesAdr, Uses, UsesINN, UsesOGRN
  };
  const Case cases[] = {
      {"1",
       "",
       {"\"ООО «Ромашка»\"", "\"7701234567\"", "\"-\"", "\"-\"", "<none>", "<none>", "<none>"}},
      {"1",
       "x",
       {"\"ООО «Ромашка»\"", "\"-\"", "\"7701234567\"", "\"x\"", "<none>", "<none>", "<none>"}},
      {"$1",
       " ",
       {"\"ООО «Ромашка»\"", "\"-\"", "\"7701234567\"", "\" \"", "<none>", "<none>", "<none>"}},
      {"0",
       "1027700000000",
       {"<none>", "<none>", "<none>", "<none>", "\"ООО «Ромашка»\"", "\"7701234567\"",
        "\"1027700000000\""}},
      {"-1",
       "1027700000000",
       {"<none>", "<none>", "<none>", "<none>", "\"ООО «Ромашка»\"", "\"7701234567\"",
        "\"1027700000000\""}},
  };
  for (const Case& c : cases) {
    Lines heading = Heading();
    heading[2] = c.line3;
    heading[5] = c.line6;
    LayoutRun run;
    RunLayout(run, &layouts::flat::FillFlatDocument, DataLines(Concat(heading, Body())));
    ASSERT_EQ(run.error, "") << c.line3;
    Lines group;
    // Read in the order of Case::group, so one comparison checks all seven bookmarks at once.
    for (const char* b :
         {"KadUses", "SNILS", "UsesDoc", "UsesAdr", "Uses", "UsesINN", "UsesOGRN"}) {
      group.push_back(WrittenTo(run, b));
    }
    EXPECT_EQ(group, c.group) << "line 3 \"" << c.line3 << "\", line 6 \"" << c.line6 << "\"";
  }
}

TEST(FlatLayout, TypeSwitch) {
  struct Case {
    const char* typeLine;
    Lines marks;  // Type1, Type2, Type3, KadNumFlat, KadNumFlat2
  };
  const Case cases[] = {
      {"1", {"\"V\"", "<none>", "<none>", "\"-\"", "\"-\""}},
      {"2", {"<none>", "\"V\"", "<none>", "\"77:01:0002002:55\"", "\"-\""}},
      {"02", {"<none>", "\"V\"", "<none>", "\"77:01:0002002:55\"", "\"-\""}},
      {"3", {"<none>", "<none>", "\"V\"", "\"77:01:0002002:55\"", "\"-\""}},
      {"4", {"<none>", "<none>", "<none>", "<none>", "<none>"}},
  };
  for (const Case& c : cases) {
    Lines heading = Heading();
    heading[17] = c.typeLine;
    LayoutRun run;
    RunLayout(run, &layouts::flat::FillFlatDocument, DataLines(Concat(heading, Body())));
    Lines marks;
    for (const char* b : {"Type1", "Type2", "Type3", "KadNumFlat", "KadNumFlat2"}) {
      marks.push_back(WrittenTo(run, b));
    }
    EXPECT_EQ(marks, c.marks) << c.typeLine;
    EXPECT_EQ(run.end, layouts::LayoutEnd::kComplete) << c.typeLine;
  }
}

TEST(FlatLayout, ConversionFailures) {
  struct Case {
    const char* name;
    size_t line;  // 3 or 18
    const char* text;
    size_t writes;
  };
  const Case cases[] = {
      {"line 3 with a trailing blank", 3, "1 ", 3},
      {"line 3 a word", 3, "one", 3},
      {"empty type line", 18, "", 16},  // dates, ViewWork, 3 party values, lines 7 to 17 but 9
  };
  for (const Case& c : cases) {
    Lines heading = Heading();
    // c.line counts from 1, as the data file's lines do.
    heading[c.line - 1] = c.text;
    LayoutRun run;
    RunLayout(run, &layouts::flat::FillFlatDocument, DataLines(Concat(heading, Body())));
    EXPECT_NE(run.error.find("is not a valid integer value"), std::string::npos) << c.name;
    EXPECT_EQ(run.lastLine, static_cast<long>(c.line)) << c.name;
    EXPECT_EQ(run.word.Writes().size(), c.writes) << c.name;
  }
}

TEST(FlatLayout, TablesCharacteristicsAndConclusions) {
  LayoutRun run;
  // The last argument is the option flag; "1" makes the layout also fill table 7 from section 11.
  RunLayout(run, &layouts::flat::FillFlatDocument, DataLines(Concat(Heading(), Body())), "1");
  ASSERT_EQ(run.error, "");
  EXPECT_TRUE(Logged(run, "Selection.TypeText \"5\""));
  EXPECT_FALSE(Logged(run, "Selection.TypeText \"6\""));  // table 2 takes five columns
  // The rows stop short: table 3 reaches cell 4, and the fifth fields "e" and "o" of sections 5
  // and 11 are never typed.
  EXPECT_TRUE(Logged(run, "Tables(3).Cell(1, 4).Select"));
  EXPECT_FALSE(Logged(run, "Selection.TypeText \"e\""));
  EXPECT_TRUE(Logged(run, "Tables(7).Cell(1, 4).Select"));
  EXPECT_FALSE(Logged(run, "Selection.TypeText \"o\""));

  const std::pair<const char*, const char*> characteristics[] = {
      {"Char1", "\"c1\""},
      {"Char2", "\"c2\""},
      {"Char3_2", "\"c4\""},
      {"Char6_2", "\"c8\""},
      {"Char6_4", "\"c10\""},
      {"Char7", "<many>"},
      {"Char7_3", "\"c13\""},
      {"Char5_1", "\"c14\""},
      {"Char8", "\"c15\""},
      {"Char9", "\"c17\""},
      {"Char13", "\"c23\""},
      {"Char14", "\"c24\""},
      {"Char6", "\"c27\""},
      {"Char3", "<none>"},
      {"Conclusion1", "\"\""},
      {"Conclusion2", "\"Сидоров Семён Семёнович\""},
      {"Conclusion3", "\"СРО «Кадастр»\""},
      {"Conclusion4", "\"987-654-321 00\""},
  };
  for (const auto& [bookmark, text] : characteristics)
    EXPECT_EQ(WrittenTo(run, bookmark), text) << bookmark;

  // Lines 11 and 12 both go to Char7, line 11 first, with nothing written between them.
  const auto first = std::find(run.word.log.begin(), run.word.log.end(),
                               "Bookmarks(\"Char7\").Range.InsertAfter \"c11\"");
  ASSERT_NE(first, run.word.log.end());
  // The only entries between the two writes are the messages marker and the check that Char7
  // exists.
  EXPECT_EQ(Lines(first + 1, first + 4), (Lines{"<messages>", "Bookmarks.Exists(\"Char7\")",
                                                "Bookmarks(\"Char7\").Range.InsertAfter \"c12\""}));
  // The passed-over lines must not show up anywhere in the log, not just under Char7.
  for (int passed : {3, 5, 6, 7, 9, 16, 18, 19, 20, 21, 22, 25, 26}) {
    EXPECT_FALSE(
        Logged(run, "Bookmarks(\"Char7\").Range.InsertAfter \"c" + std::to_string(passed) + "\""));
    for (const auto& line : run.word.log) {
      EXPECT_EQ(line.find("\"c" + std::to_string(passed) + "\""), std::string::npos) << line;
    }
  }
  // Conclusion4 is the run's last call, so nothing follows the conclusions.
  EXPECT_EQ(run.word.log.back(), "Bookmarks(\"Conclusion4\").Range.InsertAfter \"987-654-321 00\"");
}

TEST(FlatLayout, OptionFlagOtherThanOneSkipsTable7) {
  // Even "01" and "1 " skip table 7, so the flag is not read as a number; Char6 still gets c27.
  for (const char* flag : {"", "0", "01", "1 "}) {
    LayoutRun run;
    RunLayout(run, &layouts::flat::FillFlatDocument, DataLines(Concat(Heading(), Body())), flag);
    EXPECT_FALSE(Logged(run, "Tables(7).Rows.Count")) << flag;
    EXPECT_EQ(WrittenTo(run, "Char6"), "\"c27\"") << flag;
    EXPECT_EQ(run.end, layouts::LayoutEnd::kComplete) << flag;
  }
}

TEST(FlatLayout, CharacteristicLineBeginningWithHashIsText) {
  // With the default flag, "#1" after #10 is the first characteristic line and is written as text.
  // Char6, whose line lies past the end of the file, gets empty text, and the run still goes on to
  // the conclusions.
  Lines body = {"#3", "#5", "#10", "#1"};
  LayoutRun run;
  RunLayout(run, &layouts::flat::FillFlatDocument, DataLines(Concat(Heading(), body)));
  EXPECT_EQ(WrittenTo(run, "Char1"), "\"#1\"");
  EXPECT_EQ(WrittenTo(run, "Char6"), "\"\"");
  EXPECT_EQ(WrittenTo(run, "Conclusion4"), "\"987-654-321 00\"");
  EXPECT_FALSE(Logged(run, "Tables(2).Rows.Count"));  // #3 directly followed by #5
}

TEST(FlatLayout, EarlyStops) {
  // With flag 1, section #11 must come before #10; a missing #10 or the sections in the wrong
  // order stop the run before any characteristic is written.
  const std::pair<const char*, Lines> cases[] = {
      {"flag 1 without section 11", {"#3", "#5", "#10", "x"}},
      {"no section 10", {"#3", "#5", "x"}},
      {"10 before 11", {"#3", "#5", "#10", "x", "#11", "y"}},
  };
  for (const auto& [name, body] : cases) {
    LayoutRun run;
    RunLayout(run, &layouts::flat::FillFlatDocument, DataLines(Concat(Heading(), body)), "1");
    EXPECT_EQ(run.end, layouts::LayoutEnd::kEarlyStop) << name;
    EXPECT_EQ(WrittenTo(run, "Char1"), "<none>") << name;
  }
}

}  // namespace
