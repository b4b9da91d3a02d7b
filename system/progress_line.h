// One line on a terminal that shows that long work goes on: written once the work has taken a
// second, rewritten in place at most five times a second, ended with a line break. Without a
// stream (standard error is no terminal) nothing is written, so what a script reads stays the
// same.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

namespace sys {

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  // out: the terminal, or nullptr; start: when the work began.
  explicit ProgressLine(std::ostream* out, Clock::time_point start = Clock::now());

  // How long the work has taken so far.
  Clock::duration Elapsed() const { return Clock::now() - start_; }
  // Shows text in place of what the line showed, when it is due.
  void Show(const std::string& text);
  // Shows text a last time and ends the line, when the line was shown at all.
  void End(const std::string& text);

 private:
  void Write(const std::string& text);

  std::ostream* out_;
  Clock::time_point start_;
  Clock::time_point lastShown_;
  bool shown_ = false;
  std::string last_;  // the text shown last: not written again, and blanked by a shorter one
};

}  // namespace sys
