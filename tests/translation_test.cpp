// The substitution of a message's arguments (the messages themselves stay English here: the
// tests choose no language).
#include "i18n/translation.h"

#include <gtest/gtest.h>

namespace {

TEST(Translation, ArgumentsReplaceTheirPlaceholders) {
  struct Case {
    const char* pattern;
    std::initializer_list<std::string_view> arguments;
    std::string expected;
  };
  const Case cases[] = {
      {"line %1 of %2", {"3", "plan.txt"}, "line 3 of plan.txt"},
      {"%2, then %1", {"a", "b"}, "b, then a"},
      {"%1%1", {"x"}, "xx"},
      {"100% of %1", {"rows"}, "100% of rows"},
      {"%3 has no argument", {"a"}, "%3 has no argument"},
      {"ends with %", {}, "ends with %"},
      {"an argument %1 is not read again", {"%1"}, "an argument %1 is not read again"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(i18n::Tr(c.pattern, c.arguments), c.expected) << c.pattern;
  }
}

}  // namespace
