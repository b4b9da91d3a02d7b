#include "app/fill_report_text.h"

#include <algorithm>
#include <initializer_list>

#include "i18n/translation.h"
#include "text/file_name.h"

namespace app {
namespace {

using i18n::Tr;

using Kind = word::FillReport::Kind;

std::string AtLine(long line, const std::string& finding) {
  return Tr("line %1: %2", {std::to_string(line), finding});
}

// Where the fill would stop, with the message it would stop on.
std::string StopLine(long line, const std::string& failure) {
  return AtLine(line, Tr("the fill would stop here: %1", {failure}));
}

// A finding as a checking run tells it, or as a fill tells what it did.
enum class Mood { kWould, kDid };

std::string Finding(const word::FillReport::Entry& e, const ReportText& text,
                    Mood mood = Mood::kWould) {
  switch (e.kind) {
    case Kind::kNoBookmark:
      if (e.value.empty()) {
        return AtLine(e.line, Tr("the template has no bookmark \"%1\"", {e.where}));
      }
      return AtLine(e.line, Tr("the template has no bookmark \"%1\" for %2",
                               {e.where, text.Quoted(e.value)}));
    case Kind::kNoTable:
      return AtLine(e.line, Tr("the template has no %1", {e.where}));
    case Kind::kShortRow:
      return AtLine(e.line, Tr("%1 is beyond the cells of its row", {e.where}));
    case Kind::kDroppedPieces:
      if (mood == Mood::kDid) {
        return AtLine(e.line, Tr("the row pieces beyond the columns of %1 are dropped: %2",
                                 {e.where, text.Quoted(e.value)}));
      }
      return AtLine(e.line, Tr("the row pieces beyond the columns of %1 would be dropped: %2",
                               {e.where, text.Quoted(e.value)}));
    case Kind::kEarlyEnd:
      return AtLine(e.line, Tr("the data ends early, %1", {e.where}));
    case Kind::kRefused:
      return StopLine(e.line, e.where);
    case Kind::kParticular:
      return AtLine(e.line, i18n::Substitute(e.where, {text.Shown(e.value)}));
    case Kind::kParticularNote:
      return AtLine(e.line, Tr("note: %1", {i18n::Substitute(e.where, {text.Shown(e.value)})}));
  }
  return AtLine(e.line, e.where);
}

}  // namespace

std::string ReportText::Quoted(const std::string& value) const {
  return "\"" + Shown(value) + "\"";
}

std::string ReportText::Shown(const std::string& value) const {
  return text::ShownText(data, value, console, maxCharacters);
}

namespace {

// The report's entries of the kinds given, a line each, as a fill tells them, in the order met.
std::vector<std::string> FindingsOf(const word::FillReport& report,
                                    std::initializer_list<Kind> kinds, const ReportText& text) {
  std::vector<std::string> lines;
  for (const word::FillReport::Entry& e : report.Entries()) {
    if (std::find(kinds.begin(), kinds.end(), e.kind) != kinds.end()) {
      lines.push_back(Finding(e, text, Mood::kDid));
    }
  }
  return lines;
}

// How many values found no bookmark and how many row lines lost pieces beyond their table's
// columns, in one line.
std::string UnplacedSummary(size_t values, size_t rowLines, const std::string& dataFile,
                            const std::string& templateFile) {
  const std::string dataPath = text::ShownFileName(dataFile);
  const std::string templatePath = text::ShownFileName(templateFile);
  const std::string rows = std::to_string(rowLines);
  if (values == 0) {
    return rowLines == 1 ? Tr("the pieces of 1 row line of %1 beyond the columns of its table in "
                              "%2 are dropped",
                              {dataPath, templatePath})
                         : Tr("the pieces of %1 row lines of %2 beyond the columns of their "
                              "tables in %3 are dropped",
                              {rows, dataPath, templatePath});
  }
  const std::string noBookmark =
      values == 1 ? Tr("1 value of %1 found no bookmark in %2", {dataPath, templatePath})
                  : Tr("%1 values of %2 found no bookmark in %3",
                       {std::to_string(values), dataPath, templatePath});
  if (rowLines == 0) return noBookmark;
  return rowLines == 1
             ? Tr("%1, and the pieces of 1 row line beyond the columns of its table are dropped",
                  {noBookmark})
             : Tr("%1, and the pieces of %2 row lines beyond the columns of their tables are "
                  "dropped",
                  {noBookmark, rows});
}

}  // namespace

std::vector<std::string> UnplacedValueLines(const word::FillReport& report, const ReportText& text,
                                            const std::string& dataPath,
                                            const std::string& templatePath) {
  std::vector<std::string> lines =
      FindingsOf(report, {Kind::kNoBookmark, Kind::kDroppedPieces}, text);
  if (lines.empty()) return lines;
  lines.push_back(UnplacedSummary(report.Count(Kind::kNoBookmark),
                                  report.Count(Kind::kDroppedPieces), dataPath, templatePath));
  return lines;
}

std::vector<std::string> ParticularLines(const word::FillReport& report, const ReportText& text,
                                         const std::string& dataFile) {
  const std::string dataPath = ::text::ShownFileName(dataFile);
  std::vector<std::string> lines = FindingsOf(report, {Kind::kParticular}, text);
  if (lines.empty()) return lines;
  const size_t count = lines.size();
  lines.push_back(count == 1
                      ? Tr("1 particular of %1 fails its check; it is written as given", {dataPath})
                      : Tr("%1 particulars of %2 fail their checks; they are written as "
                           "given",
                           {std::to_string(count), dataPath}));
  return lines;
}

std::vector<std::string> ParticularNoteLines(const word::FillReport& report,
                                             const ReportText& text) {
  return FindingsOf(report, {Kind::kParticularNote}, text);
}

std::string CheckVerdict(const word::FillReport& report, bool everyValuePlaced,
                         const std::string& dataFile, const std::string& templateFile) {
  const std::string dataPath = text::ShownFileName(dataFile);
  const std::string templatePath = text::ShownFileName(templateFile);
  const size_t failing = report.Count(Kind::kParticular);
  const std::string count = std::to_string(failing);
  if (everyValuePlaced) {
    if (failing == 0) {
      return Tr("every value of %1 would find its place in %2", {dataPath, templatePath});
    }
    return failing == 1 ? Tr("every value of %1 would find its place in %2, but 1 particular "
                             "fails its check",
                             {dataPath, templatePath})
                        : Tr("every value of %1 would find its place in %2, but %3 particulars "
                             "fail their checks",
                             {dataPath, templatePath, count});
  }
  if (failing == 0) {
    return Tr("not every value of %1 would find its place in %2", {dataPath, templatePath});
  }
  return failing == 1 ? Tr("not every value of %1 would find its place in %2, and 1 particular "
                           "fails its check",
                           {dataPath, templatePath})
                      : Tr("not every value of %1 would find its place in %2, and %3 "
                           "particulars fail their checks",
                           {dataPath, templatePath, count});
}

std::vector<std::string> CheckFindingLines(const word::FillReport& report,
                                           const RunOutcome& outcome, const ReportText& text) {
  std::vector<std::string> lines;
  for (const word::FillReport::Entry& e : report.Entries()) lines.push_back(Finding(e, text));
  if (outcome.status != 0) {
    // A data file that fails to close has no line of its own to blame: its message says it all.
    lines.push_back(
        StopLine(outcome.lastLine, outcome.cause.empty() ? outcome.message : outcome.cause));
  } else if (outcome.earlyStop && report.Count(Kind::kEarlyEnd) == 0) {
    lines.push_back(AtLine(outcome.lastLine, Tr("the data ends early")));
  }
  return lines;
}

}  // namespace app
