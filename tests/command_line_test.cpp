#include "app/command_line.h"

#include <gtest/gtest.h>

namespace {

using app::ParseOptions;
using app::SplitCommandLine;
using app::TemplatePath;
using Args = std::vector<std::string>;

TEST(CommandLine, SplitsAsTheWindowsProgramsDo) {
  struct Case {
    const char* name;
    std::string line;
    Args args;
  };
  const Case cases[] = {
      {"blanks and controls separate",
       "prog  a\tb\x01"
       "c",
       {"prog", "a", "b", "c"}},
      {"quotes keep blanks and are dropped",
       "prog \"C:\\My Files\\plan.txt\" 1",
       {"prog", "C:\\My Files\\plan.txt", "1"}},
      {"quote inside an argument", "prog ab\"c d\"e", {"prog", "abc de"}},
      {"no escape character", "prog a\\\"b c\"", {"prog", "a\\b c"}},
      {"leading empty pair is skipped", "prog \"\" data.txt", {"prog", "data.txt"}},
      {"empty pair inside an argument adds nothing", "prog a\"\"b", {"prog", "ab"}},
      {"unclosed quote runs to the end", "prog \"a b", {"prog", "a b"}},
      {"lone quote at the end ends the list", "prog a \"", {"prog", "a"}},
      {"high bytes belong to the argument",
       "prog \xC4\xE0\xED\xED\xFB\xE5.txt",
       {"prog", "\xC4\xE0\xED\xED\xFB\xE5.txt"}},
      {"empty line", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.name;
}

TEST(CommandLine, TemplatePathReplacesTheLastThreeCharacters) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Work\\plan.txt", "C:\\Work\\plan.doc"},
      {"plan.data", "plan.ddoc"},
      {"plan.TXT", "plan.doc"},
      {"abc", "doc"},
      {"", "doc"},
  };
  for (const auto& [data, templ] : cases) EXPECT_EQ(TemplatePath(data), templ) << data;
}

TEST(CommandLine, FilledDocumentPathFollowsTheTemplate) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Work\\plan.doc", "C:\\Work\\plan.filled.docx"},
      {"/data/дом 1.doc", "/data/дом 1.filled.docx"},
      {"doc", "filled.docx"},
  };
  for (const auto& [templ, output] : cases)
    EXPECT_EQ(app::FilledDocumentPath(templ), output) << templ;
}

TEST(CommandLine, OptionsAreTakenOutBeforeTheArguments) {
  const app::Options o =
      ParseOptions({"housefill", "--trace", "data.txt", "--codepage=UTF-8", "1", "x"});
  EXPECT_EQ(o.engine, app::Engine::kTrace);
  EXPECT_EQ(o.codePage, "UTF-8");
  EXPECT_EQ(o.dataPath, "data.txt");
  EXPECT_EQ(o.optionFlag, "1");

  const app::Options none = ParseOptions({"flatfill"});
  EXPECT_EQ(none.dataPath, "");
  EXPECT_EQ(none.optionFlag, "");
  EXPECT_EQ(none.engine, app::Engine::kDefault);
}

TEST(CommandLine, BadOptionsAreUsageErrors) {
  for (const char* bad : {"--bogus", "--codepage=", "--engine=word", "--codepage"}) {
    EXPECT_THROW(ParseOptions({"objectfill", bad, "data.txt"}), app::UsageError) << bad;
  }
  // A single dash is no option: it is an argument like any other.
  EXPECT_EQ(ParseOptions({"objectfill", "-x"}).dataPath, "-x");
}

}  // namespace
