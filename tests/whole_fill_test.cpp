// One whole fill per program from a realistic data file, checked request by request against the
// log that the document must receive (tests/data/*.log, UTF-8, one request or message point a
// line; the date is fixed at 16.12.2026).
#include <gtest/gtest.h>

#include <sstream>

#include "layouts/flat/flat_layout.h"
#include "layouts/house/house_layout.h"
#include "layouts/object/object_layout.h"
#include "tests/support/test_support.h"

namespace {

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Case {
  const char* name;
  layouts::Layout layout;
  const char* flag;
};

class WholeFill : public testing::TestWithParam<Case> {};

TEST_P(WholeFill, MatchesTheExpectedLog) {
  const Case& c = GetParam();
  const std::string dir = std::string(FILL_TEST_DATA_DIR) + "/";
  testing_support::LayoutRun run;
  testing_support::RunLayout(run, c.layout, testing_support::ReadFileBytes(dir + c.name + ".txt"),
                             c.flag);
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.end, layouts::LayoutEnd::kComplete);
  const std::vector<std::string> expected =
      LinesOf(testing_support::ReadFileBytes(dir + c.name + ".log"));
  ASSERT_FALSE(expected.empty()) << "missing " << dir << c.name << ".log";
  EXPECT_EQ(run.word.log, expected);
}

INSTANTIATE_TEST_SUITE_P(Programs, WholeFill,
                         testing::Values(Case{"house", &layouts::house::FillHouseDocument, "1"},
                                         Case{"flat", &layouts::flat::FillFlatDocument, "1"},
                                         Case{"object", &layouts::object::FillObjectDocument, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
