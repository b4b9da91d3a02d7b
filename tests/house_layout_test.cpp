#include "layouts/house/house_layout.h"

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

// Lines 1 to 19 of a house data file, person branch with a document (line 6 not empty).
Lines Heading() {
  return {"заголовок",
          "Технический план",
          "1",
          "Иванов Иван Иванович",
          "паспорт 4510 123456",
          "г. Москва",
          "подготовлен",
          "Петров П. П.",
          "не используется",
          "+7 495 123-45-67",
          "ул. Ленина, 1",
          "Петров П. П.",
          "Петров Пётр Петрович",
          "12345",
          "123-456-789 01",
          "СРО КИ",
          "CK-1",
          "2",
          "77:01:0001001:1234"};
}

// Everything after the heading: the sections of tables 2, 3, 4, 6, 20 (with the table 19 value
// line) and 22, then the characteristics block.
Lines Body() {
  // Sections #3, #4, #5 and #8 fill tables 2, 3, 4 and 6. #11 carries one value line for table 19
  // and then rows for table 20, and #12 carries rows for table 22. #10 opens the characteristics,
  // which start at index 14.
  Lines lines = {"#3",    "a;b;c;d;e;f;g",
                 "#4",    "1;2;3;4;5;6;7;8;9",
                 "#5",    "r",
                 "#8",    "s",
                 "#11",   "значение 19",
                 "t1;t2", "#12",
                 "u",     "#10"};
  // Builds the 31 characteristics lines c1 to c31, each one distinct so a test can tell which line
  // a bookmark got; for example, Char20 receives c31 and Conclusion1 receives c14.
  for (int i = 1; i <= 31; ++i) {
    lines.push_back("c");
    lines.back() += std::to_string(i);
  }
  // Fourteen section lines come before it; an exact kind such as this one is what gives the Name
  // bookmark a value.
  lines[14] = "здание";  // characteristics line 1
  return lines;
}

TEST(HouseLayout, HeadingStartsWithTheDatesAndProcessesMessagesAfterEachRead) {
  LayoutRun run;
  RunLayout(run, &layouts::house::FillHouseDocument, DataLines(Concat(Heading(), Body())), "1");
  ASSERT_EQ(run.error, "");
  const Lines expectedStart = {
      "<messages>",  // line 1 read
      "Bookmarks.Exists(\"Date1\")",
      "Bookmarks(\"Date1\").Range.InsertAfter \"16.12.2026\"",
      "<messages>",
      "Bookmarks.Exists(\"Date2\")",
      "Bookmarks(\"Date2\").Range.InsertAfter \"16.12.2026\"",
      "<messages>",
      "<messages>",  // line 2 read
      "Bookmarks.Exists(\"ViewWork\")",
      "Bookmarks(\"ViewWork\").Range.InsertAfter \"Технический план\"",
      "<messages>",  // line 3 read
      "<messages>",  // line 4 read
      "Bookmarks.Exists(\"KadUses\")",
      "Bookmarks(\"KadUses\").Range.InsertAfter \"Иванов Иван Иванович\"",
      "<messages>",
      "<messages>",  // lines 5 and 6 read, then their writes
      "Bookmarks.Exists(\"SNILS\")",
      "Bookmarks(\"SNILS\").Range.InsertAfter \"-\"",
  };
  // Guards the slice below, which would run past the log's end on a short run.
  ASSERT_GE(run.word.log.size(), expectedStart.size());
  EXPECT_EQ(Lines(run.word.log.begin(), run.word.log.begin() + expectedStart.size()),
            expectedStart);
  EXPECT_EQ(run.end, layouts::LayoutEnd::kComplete);
}

TEST(HouseLayout, PartyBranches) {
  struct Case {
    const char* line3;
    const char* line6;
    Lines group;  // KadUses, SNILS, UsesDoc, UsesAdr, Uses, UsesINN, UsesOGRN
  };
  const std::string l4 = "\"Иванов Иван Иванович\"";
  const std::string l5 = "\"паспорт 4510 123456\"";
  const Case cases[] = {
      {"1", "", {l4, l5, "\"-\"", "\"-\"", "\"-\"", "\"-\"", "\"-\""}},
      {"1", "x", {l4, "\"-\"", l5, "\"x\"", "\"-\"", "\"-\"", "\"-\""}},
      {"1", " ", {l4, "\"-\"", l5, "\" \"", "\"-\"", "\"-\"", "\"-\""}},
      {"01", "", {l4, l5, "\"-\"", "\"-\"", "\"-\"", "\"-\"", "\"-\""}},
      {" 1", "", {l4, l5, "\"-\"", "\"-\"", "\"-\"", "\"-\"", "\"-\""}},
      {"$1", "", {l4, l5, "\"-\"", "\"-\"", "\"-\"", "\"-\"", "\"-\""}},
      {"0", "ОГРН", {"\"-\"", "\"-\"", "\"-\"", "\"-\"", l4, l5, "\"ОГРН\""}},
      {"2", "ОГРН", {"\"-\"", "\"-\"", "\"-\"", "\"-\"", l4, l5, "\"ОГРН\""}},
      {"-1", "ОГРН", {"\"-\"", "\"-\"", "\"-\"", "\"-\"", l4, l5, "\"ОГРН\""}},
  };
  for (const Case& c : cases) {
    Lines heading = Heading();
    heading[2] = c.line3;
    heading[5] = c.line6;
    LayoutRun run;
    RunLayout(run, &layouts::house::FillHouseDocument, DataLines(Concat(heading, Body())));
    ASSERT_EQ(run.error, "") << c.line3;
    Lines group;
    for (const char* b :
         {"KadUses", "SNILS", "UsesDoc", "UsesAdr", "Uses", "UsesINN", "UsesOGRN"}) {
      group.push_back(WrittenTo(run, b));
    }
    EXPECT_EQ(group, c.group) << "line 3 \"" << c.line3 << "\", line 6 \"" << c.line6 << "\"";
    // Line 7 keeps its number in every branch.
    EXPECT_EQ(WrittenTo(run, "UsesPod"), "\"подготовлен\"");
  }
}

TEST(HouseLayout, LinesOneAndNineNeverReachTheDocument) {
  LayoutRun run;
  RunLayout(run, &layouts::house::FillHouseDocument, DataLines(Concat(Heading(), Body())), "1");
  for (const auto& line : run.word.log) {
    EXPECT_EQ(line.find("заголовок"), std::string::npos) << line;
    EXPECT_EQ(line.find("не используется"), std::string::npos) << line;
  }
}

TEST(HouseLayout, LineThreeThatIsNoIntegerStopsAfterViewWork) {
  for (const char* line3 : {"1 ", "one", ""}) {
    Lines heading = Heading();
    heading[2] = line3;
    LayoutRun run;
    RunLayout(run, &layouts::house::FillHouseDocument, DataLines(Concat(heading, Body())));
    EXPECT_EQ(run.error, "'" + std::string(line3) + "' is not a valid integer value");
    EXPECT_EQ(run.lastLine, 3);
    EXPECT_EQ(run.word.Writes().size(), 3u) << line3;
    EXPECT_EQ(run.word.log.back(), "<messages>");
  }
}

TEST(HouseLayout, TypeSwitch) {
  struct Case {
    const char* typeLine;
    const char* type1;
    const char* type2;
    const char* kadNumHouse;
  };
  const Case cases[] = {
      {"1", "\"V\"", "<none>", "\"-\""},
      {"2", "<none>", "\"V\"", "\"77:01:0001001:1234\""},
      {"01", "<none>", "\"V\"", "\"77:01:0001001:1234\""},
      {" 1", "<none>", "\"V\"", "\"77:01:0001001:1234\""},
      {"", "<none>", "\"V\"", "\"77:01:0001001:1234\""},
  };
  for (const Case& c : cases) {
    Lines heading = Heading();
    heading[17] = c.typeLine;
    if (std::string(c.typeLine) == "1") heading.pop_back();  // no line 19 is read
    LayoutRun run;
    RunLayout(run, &layouts::house::FillHouseDocument, DataLines(Concat(heading, Body())));
    EXPECT_EQ(WrittenTo(run, "Type1"), c.type1) << c.typeLine;
    EXPECT_EQ(WrittenTo(run, "Type2"), c.type2) << c.typeLine;
    EXPECT_EQ(WrittenTo(run, "KadNumHouse"), c.kadNumHouse) << c.typeLine;
    EXPECT_EQ(run.end, layouts::LayoutEnd::kComplete) << c.typeLine;
  }
}

TEST(HouseLayout, TypeLineOneStartsTheSearchOnItself) {
  // Line 18 "1" followed directly by the marker: the search tests line 18, then finds #3.
  Lines heading = Heading();
  heading[17] = "1";
  heading.pop_back();
  LayoutRun run;
  RunLayout(run, &layouts::house::FillHouseDocument, DataLines(Concat(heading, Body())), "1");
  EXPECT_TRUE(Logged(run, "Selection.TypeText \"a\""));
}

TEST(HouseLayout, EmptyLine19EndsTheFillAtTheFirstSearch) {
  Lines heading = Heading();
  heading[18] = "";
  LayoutRun run;
  RunLayout(run, &layouts::house::FillHouseDocument, DataLines(Concat(heading, Body())));
  EXPECT_EQ(WrittenTo(run, "KadNumHouse"), "\"\"");
  EXPECT_EQ(run.end, layouts::LayoutEnd::kEarlyStop);
  EXPECT_EQ(run.word.log.back(), "Bookmarks(\"KadNumHouse\").Range.InsertAfter \"\"");
}

TEST(HouseLayout, OptionFlagTakesSections11And12) {
  // Only the exact flag "1" takes sections 11 and 12; an empty flag, "01" and both padded forms
  // skip them, so every check below flips together with taken.
  for (const char* flag : {"1", "", "01", " 1", "1 "}) {
    LayoutRun run;
    RunLayout(run, &layouts::house::FillHouseDocument, DataLines(Concat(Heading(), Body())), flag);
    const bool taken = std::string(flag) == "1";
    EXPECT_EQ(Logged(run, "Tables(19).Cell(1, 2).Select"), taken) << '"' << flag << '"';
    EXPECT_EQ(Logged(run, "Selection.TypeText \"значение 19\""), taken) << flag;
    EXPECT_EQ(Logged(run, "Tables(20).Cell(1, 5).Select"), taken) << flag;
    EXPECT_EQ(Logged(run, "Tables(22).Cell(1, 4).Select"), taken) << flag;
    // The characteristics and conclusions are written either way.
    EXPECT_EQ(WrittenTo(run, "Conclusion6"), "\"123-456-789 01\"") << flag;
  }
}

// After the value line of section 11 is typed into table 19, one message pass follows, and the row
// count of table 20 is the next request as its rows begin.
TEST(HouseLayout, Table19ValueLineIsTypedThenMessagesThenTable20) {
  LayoutRun run;
  RunLayout(run, &layouts::house::FillHouseDocument, DataLines(Concat(Heading(), Body())), "1");
  const auto at =
      std::find(run.word.log.begin(), run.word.log.end(), "Tables(19).Cell(1, 2).Select");
  ASSERT_NE(at, run.word.log.end());
  EXPECT_EQ(Lines(at, at + 4),
            (Lines{"Tables(19).Cell(1, 2).Select", "Selection.TypeText \"значение 19\"",
                   "<messages>", "Tables(20).Rows.Count"}));
}

TEST(HouseLayout, ColumnsTypedPerTable) {
  LayoutRun run;
  RunLayout(run, &layouts::house::FillHouseDocument, DataLines(Concat(Heading(), Body())), "1");
  // Each pair is a table and its column count. The last column must be selected and the one after
  // it never, so a longer row line is cut to the table's width.
  for (const auto& [table, columns] : {std::pair{2, 6}, {3, 9}, {4, 4}, {6, 9}, {20, 5}, {22, 4}}) {
    const std::string cell = "Tables(" + std::to_string(table) + ").Cell(1, ";
    EXPECT_TRUE(Logged(run, cell + std::to_string(columns) + ").Select")) << table;
    EXPECT_FALSE(Logged(run, cell + std::to_string(columns + 1) + ").Select")) << table;
  }
  EXPECT_FALSE(Logged(run, "Selection.TypeText \"g\""));  // value 7 of a 6-column section
}

TEST(HouseLayout, CharacteristicsNameAndConclusions) {
  LayoutRun run;
  RunLayout(run, &layouts::house::FillHouseDocument, DataLines(Concat(Heading(), Body())));
  EXPECT_EQ(WrittenTo(run, "Char1"), "\"здание\"");
  EXPECT_EQ(WrittenTo(run, "Name"), "\"ЗДАНИЯ\"");
  EXPECT_EQ(WrittenTo(run, "Char20"), "\"c31\"");
  EXPECT_EQ(WrittenTo(run, "Conclusion1"), "\"c14\"");
  EXPECT_EQ(WrittenTo(run, "Conclusion2"), "\"c5\"");
  EXPECT_EQ(WrittenTo(run, "Conclusion3"), "\"c14\"");
  EXPECT_EQ(WrittenTo(run, "Conclusion4"), "\"Петров Пётр Петрович\"");
  EXPECT_EQ(WrittenTo(run, "Conclusion5"), "\"СРО КИ\"");
  EXPECT_EQ(WrittenTo(run, "Conclusion6"), "\"123-456-789 01\"");
  // Name is written right after Char1, before line 2 of the block is read.
  const auto name = std::find(run.word.log.begin(), run.word.log.end(),
                              "Bookmarks(\"Name\").Range.InsertAfter \"ЗДАНИЯ\"");
  ASSERT_NE(name, run.word.log.end());
  // The Char1 write stands two entries back, with one entry between it and the Name write, and a
  // message pass follows.
  EXPECT_EQ(*(name - 2), "Bookmarks(\"Char1\").Range.InsertAfter \"здание\"");
  EXPECT_EQ(*(name + 1), "<messages>");
  // The six conclusions follow one another with no message processing between them.
  EXPECT_EQ(run.word.log.back(), "Bookmarks(\"Conclusion6\").Range.InsertAfter \"123-456-789 01\"");
  // Six conclusions at one Exists and one InsertAfter each make up the last twelve entries, none
  // of which is a message pass.
  EXPECT_EQ(std::count(run.word.log.end() - 12, run.word.log.end(), "<messages>"), 0);
}

// Only the three exact lower-case kinds set Name, each mapped to its own upper-case form; a
// capital letter, a trailing space or an empty line leaves Name unwritten.
TEST(HouseLayout, NameStep) {
  const std::pair<const char*, const char*> cases[] = {
      {"здание", "\"ЗДАНИЯ\""},
      {"сооружение", "\"СООРУЖЕНИЯ\""},
      {"объект незавершенного строительства", "\"ОБЪЕКТ НЕЗАВЕРШЕННОГО СТРОИТЕЛЬСТВА\""},
      {"Здание", "<none>"},
      {"здание ", "<none>"},
      {"", "<none>"},
  };
  for (const auto& [kind, name] : cases) {
    Lines body = Body();
    body[14] = kind;
    LayoutRun run;
    RunLayout(run, &layouts::house::FillHouseDocument, DataLines(Concat(Heading(), body)));
    EXPECT_EQ(WrittenTo(run, "Name"), name) << kind;
  }
}

TEST(HouseLayout, EarlyStops) {
  struct Case {
    const char* name;
    Lines body;
    const char* flag;
    const char* lastWrite;
  };
  // Table 2 takes six columns: a full row line ends with "f".
  const std::string row = "a;b;c;d;e;f";
  // In each case a search for the next marker fails, either by reaching the end of the file, by
  // meeting an empty line, or because the wanted marker lies above. The run then ends early with
  // no error, and neither Char1 nor Conclusion1 is written.
  const Case cases[] = {
      {"flag 1 without section 11 reads to the end",
       {"#3", row, "#4", "#5", "#8", "#10", "x"},
       "1",
       "Selection.TypeText \"f\""},
      {"section 11 followed directly by #12",
       {"#3", "#4", "#5", "#8", "#11", "#12", "v", "#10", "x"},
       "1",
       "Selection.TypeText \"\""},
      {"empty line between two sections", {"#3", row, "", "#4"}, "", "Selection.TypeText \"f\""},
      {"sections in another order", {"#4", "b", "#3", row, "#10"}, "", "Selection.TypeText \"f\""},
      {"file ends inside a table section", {"#3", "a;b"}, "", "Selection.TypeText \"\""},
  };
  for (const Case& c : cases) {
    LayoutRun run;
    RunLayout(run, &layouts::house::FillHouseDocument, DataLines(Concat(Heading(), c.body)),
              c.flag);
    EXPECT_EQ(run.error, "") << c.name;
    EXPECT_EQ(run.end, layouts::LayoutEnd::kEarlyStop) << c.name;
    // The last write shows how far the fill got: "f" ends a full table 2 row, and "" is an
    // unfilled cell, such as the missing third to sixth values of "a;b".
    EXPECT_EQ(run.word.Writes().back(), c.lastWrite) << c.name;
    EXPECT_EQ(WrittenTo(run, "Char1"), "<none>") << c.name;
    EXPECT_EQ(WrittenTo(run, "Conclusion1"), "<none>") << c.name;
  }
}

TEST(HouseLayout, Section11ValueLineThatIsAMarker) {
  // #11 then #12: the line #12 goes to table 19, section 12's rows go to table 20, and the
  // search for 12 then reads to the end.
  LayoutRun run;
  RunLayout(run, &layouts::house::FillHouseDocument,
            DataLines(Concat(Heading(), {"#3", "#4", "#5", "#8", "#11", "#12", "v", "#10", "x"})),
            "1");
  EXPECT_TRUE(Logged(run, "Selection.TypeText \"#12\""));
  EXPECT_TRUE(Logged(run, "Tables(20).Cell(1, 1).Select"));
  EXPECT_TRUE(Logged(run, "Selection.TypeText \"v\""));
  // The row count of table 22 is never asked for, since the #12 marker was used up as the value
  // line.
  EXPECT_FALSE(Logged(run, "Tables(22).Rows.Count"));
}

TEST(HouseLayout, FileEndingInsideTheCharacteristicsStillWritesTheConclusions) {
  LayoutRun run;
  RunLayout(run, &layouts::house::FillHouseDocument,
            DataLines(Concat(Heading(), {"#3", "#4", "#5", "#8", "#10", "сооружение"})));
  EXPECT_EQ(run.end, layouts::LayoutEnd::kComplete);
  EXPECT_EQ(WrittenTo(run, "Name"), "\"СООРУЖЕНИЯ\"");
  EXPECT_EQ(WrittenTo(run, "Char20"), "\"\"");
  EXPECT_EQ(WrittenTo(run, "Conclusion1"), "\"\"");
  EXPECT_EQ(WrittenTo(run, "Conclusion4"), "\"Петров Пётр Петрович\"");
}

// A failure of the scripted Word ends the fill with an error that says Word failed, and only nine
// requests are recorded.
TEST(HouseLayout, FailingWordRequestStopsTheFillThere) {
  LayoutRun run;
  run.word.failAt = 10;  // Exists("UsesAdr")... whichever request is tenth
  RunLayout(run, &layouts::house::FillHouseDocument, DataLines(Concat(Heading(), Body())));
  EXPECT_NE(run.error.find("Word failed"), std::string::npos);
  EXPECT_EQ(run.word.Requests().size(), 9u);
}

}  // namespace
