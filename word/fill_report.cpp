#include "word/fill_report.h"

#include <algorithm>

namespace word {

void FillReport::Add(Kind kind, std::string where, std::string value) {
  entries_.push_back({kind, currentLine_ ? currentLine_() : 0, std::move(where), std::move(value)});
}

void FillReport::AddAtLine(long line, Kind kind, std::string where, std::string value) {
  entries_.push_back({kind, line, std::move(where), std::move(value)});
}

size_t FillReport::Count(Kind kind) const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                           [kind](const Entry& e) { return e.kind == kind; }));
}

}  // namespace word
