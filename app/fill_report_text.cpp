#include "app/fill_report_text.h"

namespace app {
namespace {

using Kind = word::FillReport::Kind;

std::string AtLine(long line) {
  return "line " + std::to_string(line) + ": ";
}

std::string Finding(const word::FillReport::Entry& e, const ReportText& text) {
  switch (e.kind) {
    case Kind::kNoBookmark:
      if (e.value.empty())
        return AtLine(e.line) + "the template has no bookmark \"" + e.where + "\"";
      return AtLine(e.line) + "the template has no bookmark \"" + e.where + "\" for " +
             text.Quoted(e.value);
    case Kind::kNoTable:
      return AtLine(e.line) + "the template has no " + e.where;
    case Kind::kShortRow:
      return AtLine(e.line) + e.where + " is beyond the cells of its row";
    case Kind::kDroppedPieces:
      return AtLine(e.line) + "the row pieces beyond the columns of " + e.where +
             " would be dropped: " + text.Quoted(e.value);
    case Kind::kEarlyEnd:
      return AtLine(e.line) + "the data ends early, " + e.where;
  }
  return AtLine(e.line) + e.where;
}

}  // namespace

std::string ReportText::Quoted(const std::string& value) const {
  std::string shown;
  try {
    std::u16string wide = data.ToUtf16(value);
    bool cut = false;
    if (wide.size() > maxCharacters) {
      size_t keep = maxCharacters;
      // Never half a surrogate pair.
      if (wide[keep - 1] >= 0xD800 && wide[keep - 1] <= 0xDBFF) --keep;
      wide.resize(keep);
      cut = true;
    }
    shown = console.FromUtf16(wide) + (cut ? "..." : "");
  } catch (const std::exception&) {
    shown = value.size() > maxCharacters ? value.substr(0, maxCharacters) + "..." : value;
  }
  return "\"" + shown + "\"";
}

std::vector<std::string> UnplacedValueLines(const word::FillReport& report, const ReportText& text,
                                            const std::string& dataPath,
                                            const std::string& templatePath) {
  std::vector<std::string> lines;
  for (const word::FillReport::Entry& e : report.Entries()) {
    if (e.kind == Kind::kNoBookmark) lines.push_back(Finding(e, text));
  }
  if (lines.empty()) return lines;
  const size_t count = lines.size();
  lines.push_back(std::to_string(count) + (count == 1 ? " value of " : " values of ") + dataPath +
                  " found no bookmark in " + templatePath);
  return lines;
}

std::vector<std::string> CheckFindingLines(const word::FillReport& report,
                                           const RunOutcome& outcome, const ReportText& text) {
  std::vector<std::string> lines;
  for (const word::FillReport::Entry& e : report.Entries()) lines.push_back(Finding(e, text));
  if (outcome.status != 0) {
    lines.push_back(AtLine(outcome.lastLine) + "the fill would stop here: " + outcome.cause);
  } else if (outcome.earlyStop && report.Count(Kind::kEarlyEnd) == 0) {
    lines.push_back(AtLine(outcome.lastLine) + "the data ends early");
  }
  return lines;
}

}  // namespace app
