// The line that shows long work on a terminal never takes more than the terminal's width, so
// that no rewrite wraps onto a new row: however narrow the terminal is, and after it narrowed.
#include "system/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

using Clock = sys::ProgressLine::Clock;

// The columns of each row that the line's rewrites leave on the terminal (ASCII text).
std::vector<size_t> Rewrites(const std::string& written) {
  std::vector<size_t> rows;
  for (size_t at = written.find('\r'); at != std::string::npos; at = written.find('\r', at + 1)) {
    rows.push_back(written.find_first_of("\r\n", at + 1) - at - 1);
  }
  return rows;
}

TEST(ProgressLine, NoRewriteIsWiderThanTheTerminal) {
  const std::string text = "converting the template plan.doc with LibreOffice ... 12 s";
  struct Case {
    int before;  // the terminal's width when the line is first shown
    int after;   // and when it is rewritten
  };
  for (const Case& c : {Case{1, 1}, Case{10, 10}, Case{40, 40}, Case{80, 10}, Case{40, 1}}) {
    SCOPED_TRACE(std::to_string(c.before) + " then " + std::to_string(c.after) + " columns");
    std::ostringstream out;
    int columns = c.before;
    {
      sys::ProgressLine line(&out, Clock::now() - std::chrono::seconds(2), [&] { return columns; });
      line.Show(text);
      columns = c.after;
      line.End(text + " done");
    }
    const std::vector<size_t> rows = Rewrites(out.str());
    ASSERT_EQ(rows.size(), 2u) << out.str();
    EXPECT_LE(rows[0], static_cast<size_t>(c.before - 1)) << out.str();
    EXPECT_LE(rows[1], static_cast<size_t>(c.after - 1)) << out.str();
    EXPECT_TRUE(out.str().ends_with("\n")) << out.str();
  }
}

}  // namespace
