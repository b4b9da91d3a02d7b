#include "layouts/object/object_layout.h"

#include <gtest/gtest.h>

#include "tests/support/layout_test_support.h"

namespace {

using testing_support::Concat;
using testing_support::DataLines;
using testing_support::LayoutRun;
using testing_support::Logged;
using testing_support::RunLayout;
using Lines = std::vector<std::string>;

Lines Values1To13() {
  return {"77:01:0003003:77",
          "Кадастровые работы",
          " Кузнецов К. К. ",
          "77-11-123",
          "+7 999 000-00-00",
          "г. Москва",
          "Кузнецов",
          "01.12.2026",
          "Договор\\nАкт",
          "Заключение",
          "777",
          "111-222-333 44",
          "СРО «Гильдия»"};
}

// The requests that follow Bookmarks("name").Select up to the next bookmark request.
Lines TypedAt(const LayoutRun& run, const std::string& name) {
  Lines typed;
  const Lines requests = run.word.Requests();
  // Only a Select opens a bookmark's text; without one, "<not selected>" tells a missing bookmark
  // apart from an empty list.
  auto at = std::find(requests.begin(), requests.end(), "Bookmarks(\"" + name + "\").Select");
  if (at == requests.end()) return {"<not selected>"};
  // rfind at position 0 tests for a prefix, so the next request on any bookmark, whether Exists or
  // Select, closes the collected list.
  for (++at; at != requests.end() && at->rfind("Bookmarks", 0) != 0; ++at) typed.push_back(*at);
  return typed;
}

// Entries are split on backslash-n only and trimmed of spaces and tabs. Leading and inner empty
// entries are kept, while a trailing separator adds none. An upper-case \N is no separator, and
// with a doubled backslash before n the first backslash stays with A. An empty line gives no
// entries, and the byte A0 is not trimmed.
TEST(ObjectLayout, DocumentListEntries) {
  const std::pair<const char*, Lines> cases[] = {
      {"A\\nB\\nC", {"A", "B", "C"}},
      {" A \\n\tB\t", {"A", "B"}},
      {"A\\nB\\n", {"A", "B"}},
      {"\\nA", {"", "A"}},
      {"A\\n\\nB", {"A", "", "B"}},
      {"A\\NB", {"A\\NB"}},
      {"A\\\\nB", {"A\\", "B"}},
      {"", {}},
      {"\xA0"
       "A\xA0",
       {"\xA0"
        "A\xA0"}},  // the no-break space of Windows-1251 stays
  };
  for (const auto& [line, entries] : cases) {
    EXPECT_EQ(layouts::object::DocumentListEntries(line), entries) << line;
  }
  // The length 8 keeps the NUL and what follows it in the string; the entries end at the NUL, so C
  // is lost.
  EXPECT_EQ(layouts::object::DocumentListEntries(std::string("A\\nB\0\\nC", 8)), (Lines{"A", "B"}));
}

TEST(ObjectLayout, DocumentListIsTypedWithCrLfBetweenEntries) {
  Lines lines = Values1To13();
  lines[8] = " Договор \\nАкт\\nПлан\\n";
  LayoutRun run;
  RunLayout(run, &layouts::object::FillObjectDocument, DataLines(lines));
  // Entries are typed trimmed, with vbCr & vbLf between two entries and never after the last.
  EXPECT_EQ(TypedAt(run, "Docum"),
            (Lines{"Selection.TypeText \"Договор\"", "Selection.TypeText vbCr & vbLf",
                   "Selection.TypeText \"Акт\"", "Selection.TypeText vbCr & vbLf",
                   "Selection.TypeText \"План\""}));
}

TEST(ObjectLayout, EmptyDocumentListSelectsAndTypesNothing) {
  Lines lines = Values1To13();
  lines[8] = "";
  LayoutRun run;
  RunLayout(run, &layouts::object::FillObjectDocument, DataLines(lines));
  // An empty list still selects Docum, since TypedAt would otherwise give "<not selected>", but
  // nothing is typed before the next bookmark request.
  EXPECT_EQ(TypedAt(run, "Docum"), Lines{});
}

TEST(ObjectLayout, PlainValuesUntrimmedAndMissingDocumSkipped) {
  LayoutRun run;
  // Only these four bookmarks exist, so every other value goes unwritten and Docum is never
  // selected.
  run.word.bookmarks = std::set<std::string>{"KadNumber", "KadInName", "Conclusion", "KadInSRO"};
  RunLayout(run, &layouts::object::FillObjectDocument, DataLines(Values1To13()));
  EXPECT_EQ(
      run.word.Writes(),
      (Lines{"Selection.TypeText \"77:01:0003003:77\"", "Selection.TypeText \" Кузнецов К. К. \"",
             "Selection.TypeText \"Заключение\"", "Selection.TypeText \"СРО «Гильдия»\""}));
  EXPECT_EQ(TypedAt(run, "Docum"), Lines{"<not selected>"});
  EXPECT_EQ(run.end, layouts::LayoutEnd::kEarlyStop);  // the file ends after line 13
}

TEST(ObjectLayout, MpRowSequence) {
  LayoutRun run;
  RunLayout(run, &layouts::object::FillObjectDocument,
            DataLines(Concat(Values1To13(), {"#Mp", "12,5;Кирпич;1 200 000"})));
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.end, layouts::LayoutEnd::kComplete);
  const auto at = std::find(run.word.log.begin(), run.word.log.end(), "Bookmarks(\"Mp\").Select");
  ASSERT_NE(at, run.word.log.end());
  EXPECT_EQ(*(at - 1), "Selection.TypeText \"СРО «Гильдия»\"");  // no messages after lines 14, 15
  EXPECT_EQ(Lines(at, run.word.log.end()), (Lines{
                                               "Bookmarks(\"Mp\").Select",
                                               "<messages>",
                                               "Selection.EndKey wdLine",
                                               "<messages>",
                                               "<messages>",
                                               "Selection.MoveRight wdCharacter, 1",
                                               "<messages>",
                                               "Selection.InsertRows 1",
                                               "Selection.Collapse wdCollapseStart",
                                               "Selection.TypeText \"12,5\"",
                                               "<messages>",
                                               "Selection.MoveRight wdCharacter, 1",
                                               "Selection.TypeText \"Кирпич\"",
                                               "<messages>",
                                               "Selection.MoveRight wdCharacter, 1",
                                               "<messages>",
                                               "Selection.TypeText \"M\"",
                                               "<messages>",
                                               "Selection.Font.Subscript = 1",
                                               "<messages>",
                                               "Selection.TypeText \"t\"",
                                               "<messages>",
                                               "Selection.Font.Subscript = 0",
                                               "<messages>",
                                               "Selection.TypeText \" = \"",
                                               "<messages>",
                                               "Selection.TypeText \"1 200 000\"",
                                           }));
}

// The row line is split on ';' and only three values are used: missing ones are typed empty, a
// fourth and fifth are dropped, and a trailing separator changes nothing.
TEST(ObjectLayout, MpRowValues) {
  struct Case {
    const char* rowLine;
    Lines values;  // cell 1, cell 2, the text after the label
  };
  const Case cases[] = {
      {"a;b;c", {"\"a\"", "\"b\"", "\"c\""}},     {"a;b", {"\"a\"", "\"b\"", "\"\""}},
      {"a", {"\"a\"", "\"\"", "\"\""}},           {";;c", {"\"\"", "\"\"", "\"c\""}},
      {"a;b;c;d;e", {"\"a\"", "\"b\"", "\"c\""}}, {"a;b;c;", {"\"a\"", "\"b\"", "\"c\""}},
  };
  for (const Case& c : cases) {
    LayoutRun run;
    RunLayout(run, &layouts::object::FillObjectDocument,
              DataLines(Concat(Values1To13(), {"#", c.rowLine})));
    const Lines typed = TypedAt(run, "Mp");
    Lines values;
    for (const auto& line : typed) {
      // "Selection.TypeText " is 19 characters long, so substr(19) keeps just the quoted value.
      if (line.rfind("Selection.TypeText ", 0) == 0) values.push_back(line.substr(19));
    }
    ASSERT_EQ(values.size(), 6u) << c.rowLine;  // value 1, value 2, "M", "t", " = ", value 3
    EXPECT_EQ((Lines{values[0], values[1], values[5]}), c.values) << c.rowLine;
  }
}

TEST(ObjectLayout, EndsWithoutARow) {
  const std::pair<const char*, Lines> cases[] = {
      {"line 15 begins with #", {"#", "#x"}},
      {"line 15 empty", {"#", ""}},
      {"file ends at line 14", {}},
      {"file ends at line 15", {"#"}},
  };
  for (const auto& [name, tail] : cases) {
    LayoutRun run;
    RunLayout(run, &layouts::object::FillObjectDocument, DataLines(Concat(Values1To13(), tail)));
    EXPECT_EQ(run.error, "") << name;
    EXPECT_FALSE(Logged(run, "Bookmarks(\"Mp\").Select")) << name;
    EXPECT_TRUE(Logged(run, "Selection.TypeText \"СРО «Гильдия»\"")) << name;
  }
}

TEST(ObjectLayout, ShortFileWritesEmptyValues) {
  LayoutRun run;
  RunLayout(run, &layouts::object::FillObjectDocument, DataLines({"77:01:1"}));
  EXPECT_EQ(run.word.Writes().size(), 12u);  // lines 1-8 and 10-13; the empty list types nothing
  EXPECT_EQ(run.word.Writes().back(), "Selection.TypeText \"\"");
}

TEST(ObjectLayout, MissingMpFailsNamingTheBookmark) {
  // Bookmarks.Exists is never asked for Mp: a failing Select is what a template without it gives.
  LayoutRun run;
  RunLayout(run, &layouts::object::FillObjectDocument,
            DataLines(Concat(Values1To13(), {"#", "a"})));
  const Lines requests = run.word.Requests();
  // The passing run makes no Exists request on Mp.
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "Bookmarks.Exists(\"Mp\")"), 0);

  LayoutRun failing;
  // With row "a" the section still makes fifteen requests, from the Select through the third
  // value. Counting requests from one, the Select of Mp is therefore the total minus fourteen.
  failing.word.failAt = static_cast<int>(requests.size()) - 14;  // the Select of Mp
  RunLayout(failing, &layouts::object::FillObjectDocument,
            DataLines(Concat(Values1To13(), {"#", "a"})));
  EXPECT_EQ(failing.error, "bookmark \"Mp\": Word failed");
  EXPECT_EQ(failing.lastLine, 15);
}

}  // namespace
