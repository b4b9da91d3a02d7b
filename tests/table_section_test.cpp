#include <gtest/gtest.h>

#include "datafile/section_search.h"
#include "layouts/fill_failure.h"
#include "layouts/table_filler.h"
#include "tests/support/test_support.h"

namespace {

using datafile::DataFile;
using testing_support::RecordingWord;
using testing_support::TempFile;
using Lines = std::vector<std::string>;

// Positions the reader on the first line (the section marker, as after a search).
struct Section {
  explicit Section(const std::string& bytes) : file("data.txt", bytes), data(file.PathString()) {
    data.ReadDataLine();
  }
  TempFile file;
  DataFile data;
};

TEST(FindSection, MarkerTextMatching) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* marker;
    bool found;
    std::string currentLine;
  };
  const Case cases[] = {
      {"marker on the current line", "#3\r\n", "3", true, "#3"},
      {"text after the marker text is ignored", "x\r\n#3 tables\r\n", "3", true, "#3 tables"},
      {"#31 matches 3", "#2\r\n#31\r\n", "3", true, "#31"},
      {"#100 matches 10", "#100\r\n", "10", true, "#100"},
      {"#1 does not match 10", "#1\r\n#10\r\n", "10", true, "#10"},
      {"# alone matches nothing", "#\r\n", "3", false, ""},
      {"blank before # is no marker", " #3\r\n", "3", false, ""},
      {"empty line ends the search", "a\r\n\r\n#3\r\n", "3", false, ""},
      {"empty current line ends it at once", "\r\n#3\r\n", "3", false, ""},
      {"missing section reads to the end", "a\r\n#4\r\nb\r\n", "3", false, ""},
  };
  for (const Case& c : cases) {
    Section s(c.bytes);
    EXPECT_EQ(datafile::FindSection(s.data, c.marker), c.found) << c.name;
    EXPECT_EQ(s.data.CurrentLine(), c.currentLine) << c.name;
  }
}

TEST(FillTableSection, TypesEachRowLineAndAddsRowsBetween) {
  Section s("#3\r\nA;B;C\r\nD\r\n#4\r\n");
  RecordingWord word;
  EXPECT_TRUE(layouts::FillTableSection(s.data, word, testing_support::Windows1251(), {2, 2, 10}));
  EXPECT_EQ(s.data.CurrentLine(), "#4");
  EXPECT_EQ(word.Requests(), (Lines{
                                 "Tables(2).Rows.Count",
                                 "Tables(2).Cell(1, 1).Select",
                                 "Tables(2).Rows.Count",
                                 "Tables(2).Cell(1, 1).Select",
                                 "Selection.TypeText \"A\"",
                                 "Tables(2).Cell(1, 2).Select",
                                 "Selection.TypeText \"B\"",
                                 "Selection.InsertRowsBelow 1",
                                 "Tables(2).Rows.Count",
                                 "Tables(2).Cell(2, 1).Select",
                                 "Tables(2).Rows.Count",
                                 "Tables(2).Cell(2, 1).Select",
                                 "Selection.TypeText \"D\"",
                                 "Tables(2).Cell(2, 2).Select",
                                 "Selection.TypeText \"\"",
                             }));
}

TEST(FillTableSection, EndsOfASection) {
  struct Case {
    const char* name;
    std::string bytes;
    bool done;
    Lines writes;
  };
  const Case cases[] = {
      {"marker right after marker: table untouched", "#3\r\n#5\r\n", true, {}},
      {"file ends after a row line: no row added",
       "#3\r\nA\r\n",
       false,
       {"Selection.TypeText \"A\""}},
      {"empty line inside the section ends the fill",
       "#3\r\nA\r\n\r\nB\r\n#5\r\n",
       false,
       {"Selection.TypeText \"A\""}},
      {"empty section at the end of the file", "#3\r\n", false, {}},
      {"blank before # is a row line", "#3\r\n #x\r\n#5\r\n", true, {"Selection.TypeText \" #x\""}},
  };
  for (const Case& c : cases) {
    Section s(c.bytes);
    RecordingWord word;
    EXPECT_EQ(layouts::FillTableSection(s.data, word, testing_support::Windows1251(), {2, 1, 10}),
              c.done)
        << c.name;
    EXPECT_EQ(word.Writes(), c.writes) << c.name;
    for (const auto& line : word.Requests())
      EXPECT_NE(line, "Selection.InsertRowsBelow 1") << c.name;
  }
}

TEST(FillTableSection, SurplusValuesAreNotTypedAndCyrillicArrives) {
  Section s(testing_support::Cp1251("#3\r\nКомната;12,5;x;y\r\n#"));
  RecordingWord word;
  EXPECT_TRUE(layouts::FillTableSection(s.data, word, testing_support::Windows1251(), {4, 2, 7}));
  EXPECT_EQ(word.Writes(),
            (Lines{"Selection.TypeText \"Комната\"", "Selection.TypeText \"12,5\""}));
}

TEST(FillTableSection, AFailingRequestNamesTheTableAndCell) {
  Section s("#3\r\nA;B\r\n#");
  RecordingWord word;
  word.failAt = 6;  // the second cell's selection
  try {
    layouts::FillTableSection(s.data, word, testing_support::Windows1251(), {20, 2, 10});
    FAIL() << "no failure";
  } catch (const layouts::FillFailure& e) {
    EXPECT_STREQ(e.what(), "table 20, row 1, column 2: Word failed");
    EXPECT_TRUE(layouts::CausedBy<word::WordError>(e));
  }
}

}  // namespace
