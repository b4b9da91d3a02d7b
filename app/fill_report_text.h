// The report of what a fill did not put in place, as the user reads it: the values that found
// no bookmark after a fill, and everything a checking run found.
#pragma once

#include <string>
#include <vector>

#include "app/batch_run.h"
#include "text/code_page.h"
#include "word/fill_report.h"

namespace app {

// How the report shows a value of the data file: converted from the data file's code page to
// the console's, at most maxCharacters of it.
struct ReportText {
  const text::CodePage& data;
  const text::CodePage& console;
  size_t maxCharacters = 40;

  // The value in double quotes, shortened with "..."; what the console cannot show is
  // escaped (text::ShownText).
  std::string Quoted(const std::string& value) const;
  // The same without the quotes.
  std::string Shown(const std::string& value) const;
};

// One line for each value whose bookmark the template lacks and for each row line whose pieces
// beyond its table's columns are dropped, in the order the fill met them, then the summary that
// counts both ("3 values of plan.txt found no bookmark in plan.doc"); nothing when every value
// found its place.
std::vector<std::string> UnplacedValueLines(const word::FillReport& report, const ReportText& text,
                                            const std::string& dataPath,
                                            const std::string& templatePath);

// One line for each particular that fails its check ("line 15: the SNILS 642-709-548 08 fails
// its check number (it would be 07)"), then the summary; nothing when every one passes.
std::vector<std::string> ParticularLines(const word::FillReport& report, const ReportText& text,
                                         const std::string& dataPath);

// One line for each note on a particular that passes its check ("line 15: note: the SNILS
// 98765432183 passes its check, but it is customarily written 987-654-321 83 (...)").
std::vector<std::string> ParticularNoteLines(const word::FillReport& report,
                                             const ReportText& text);

// A checking run's last line: whether every value would find its place, and how many
// particulars fail their checks.
std::string CheckVerdict(const word::FillReport& report, bool everyValuePlaced,
                         const std::string& dataPath, const std::string& templatePath);

// A checking run's findings, one line each, in the order the fill met them (each refused request
// with the message the fill would stop on), then the failure that stopped the check itself, if
// any. Empty when the fill would put every value in place.
std::vector<std::string> CheckFindingLines(const word::FillReport& report,
                                           const RunOutcome& outcome, const ReportText& text);

}  // namespace app
