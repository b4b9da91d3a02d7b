#include "system/progress_line.h"

namespace sys {

ProgressLine::ProgressLine(std::ostream* out, Clock::time_point start) : out_(out), start_(start) {}

void ProgressLine::Show(const std::string& text) {
  if (out_ == nullptr) return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < std::chrono::seconds(1) ||
      (shown_ && now - lastShown_ < std::chrono::milliseconds(200))) {
    return;
  }
  lastShown_ = now;
  if (shown_ && text == last_) return;
  shown_ = true;
  Write(text);
}

void ProgressLine::End(const std::string& text) {
  if (out_ == nullptr || !shown_) return;
  Write(text);
  *out_ << "\n" << std::flush;
  shown_ = false;
}

void ProgressLine::Write(const std::string& text) {
  *out_ << "\r" << text;
  if (text.size() < last_.size()) *out_ << std::string(last_.size() - text.size(), ' ');
  last_ = text;
  *out_ << std::flush;
}

}  // namespace sys
