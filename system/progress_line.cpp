#include "system/progress_line.h"

#include <algorithm>
#include <cwchar>
#include <limits>

namespace sys {

std::string FitToColumns(std::string_view text, int columns, int& used) {
  used = 0;
  std::mbstate_t state{};
  size_t at = 0;
  while (at < text.size()) {
    wchar_t c = 0;
    size_t length = std::mbrtowc(&c, text.data() + at, text.size() - at, &state);
    int width = 1;
    if (length == static_cast<size_t>(-1) || length == static_cast<size_t>(-2) || length == 0) {
      length = 1;  // a byte the locale does not read: one column, as a terminal shows it
      state = {};
    } else {
#ifndef _WIN32
      width = ::wcwidth(c);
      if (width < 0) width = 1;
#endif
    }
    if (used + width > columns) break;
    used += width;
    at += length;
  }
  return std::string(text.substr(0, at));
}

ProgressLine::ProgressLine(std::ostream* out, Clock::time_point start, std::function<int()> columns)
    : out_(out), start_(start), columns_(std::move(columns)) {}

ProgressLine::~ProgressLine() {
  Finish();
}

void ProgressLine::Show(const std::string& text) {
  if (out_ == nullptr) return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < std::chrono::seconds(1) ||
      (line_ && now - lastShown_ < std::chrono::milliseconds(200))) {
    return;
  }
  lastShown_ = now;
  if (line_ && text == last_) return;
  if (!line_) line_.emplace(*out_);
  Write(text);
}

void ProgressLine::End(const std::string& text) {
  if (!line_) return;
  Write(text);
  Finish();
}

void ProgressLine::Finish() {
  if (!line_) return;
  line_->Write("\n");
  line_.reset();
}

void ProgressLine::Write(const std::string& text) {
  // One column is left free: a line that fills the last one wraps on some terminals. What the
  // line showed before is blanked as far as the terminal's width now goes (it may have narrowed).
  const int width = columns_ ? columns_() : 0;
  const int fits = width > 0 ? width - 1 : std::numeric_limits<int>::max();
  int used = 0;
  const std::string shown = FitToColumns(text, fits, used);
  std::string written = "\r" + shown;
  const int blanked = std::min(lastColumns_, fits);
  if (used < blanked) written += std::string(static_cast<size_t>(blanked - used), ' ');
  line_->Write(written);
  last_ = text;
  lastColumns_ = used;
}

}  // namespace sys
