// One line on a terminal that shows that long work goes on: written once the work has taken a
// second, rewritten in place at most five times a second, cut to the terminal's width (so that
// a rewrite never wraps onto a new row), ended with a line break on every path: End, the
// object's end (an exception), an interruption. Without a stream (standard error is no
// terminal) nothing is written, so what a script reads stays the same.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "system/interruption.h"
#include "system/terminal.h"

namespace sys {

// The longest start of text, in the locale's character set, that takes at most columns
// columns on a terminal (a character as wide as it shows, not as many bytes as it takes), and
// in used the columns it takes.
std::string FitToColumns(std::string_view text, int columns, int& used);

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  // out: the terminal, or nullptr; start: when the work began; columns: the terminal's width
  // now (0: unknown, nothing is cut).
  explicit ProgressLine(std::ostream* out, Clock::time_point start = Clock::now(),
                        std::function<int()> columns = StandardErrorColumns);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // How long the work has taken so far.
  Clock::duration Elapsed() const { return Clock::now() - start_; }
  // Shows text in place of what the line showed, when it is due.
  void Show(const std::string& text);
  // Shows text a last time and ends the line, when the line was shown at all.
  void End(const std::string& text);

 private:
  void Write(const std::string& text);
  void Finish();

  std::ostream* out_;
  Clock::time_point start_;
  std::function<int()> columns_;
  Clock::time_point lastShown_;
  std::optional<InterruptCleanupLine> line_;  // while the line is shown and not ended
  std::string last_;                          // the text shown last: not written again
  int lastColumns_ = 0;  // what it took on the terminal: blanked by a shorter one
};

}  // namespace sys
