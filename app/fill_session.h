// One fill as both fronts run it: the backend that the options name, the run, the last of the
// fill sent to an office, the filled document saved, and what found no place reported. The
// engine's messages say what went wrong; the session adds which option to use.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/batch_run.h"
#include "app/command_line.h"
#include "app/run_files.h"
#include "text/code_page.h"
#include "word/fill_report.h"
#include "word/word_connection.h"

namespace word {
class DocxWord;
}

namespace app {

// The backend that fills, and the embedded engine when it is the one (its document is saved at
// the end); or, when the build or the platform has no such backend, the status and message.
struct Backend {
  std::unique_ptr<word::WordConnection> word;
  word::DocxWord* engine = nullptr;
  // The backend's own step at the end of the fill (Writer is sent what it holds back), if any.
  std::function<void()> finish;
  int failureStatus = 0;
  std::string failure;
};

// A data file that begins with the UTF-8 byte-order mark is read as UTF-8, the charset that
// the mark names: options.codePage is set to it, also over a --codepage that names another
// (a launcher's fixed --codepage=1251 would garble every letter). Returns the note that says
// so in that case, else nothing.
std::string FollowByteOrderMark(Options& options);

// Word over COM on Windows and the embedded engine elsewhere, unless the options name another;
// the trace prints each request as a line on standard output.
Backend MakeBackend(const Options& options, const text::CodePage& fileNameCodePage);

// What a front does with a run after Word1Click: sends an office the last of the fill, saves
// the embedded engine's document to the run's output (also after a failure inside the fill, as
// Word would still show it), and its PDF copy with --pdf, never over the run's inputs; names an
// older PDF copy beside it; and adds the option that a failure calls for. outcome.message then
// holds one line for each failure; notice says where the document went, notes what it left
// out.
struct Finished {
  RunOutcome outcome;
  std::string notice;
  std::vector<std::string> notes;  // for standard error: what the written document left out
};
Finished FinishFill(Backend& backend, RunOutcome outcome, const Options& options,
                    const RunFiles& files);

// A checking run (--check): the fill on the engine's own copy of the template, which is never
// written, and no Word is started. report holds what the fill would not put in place, one a
// line in the order the fill meets it, with the notes on particulars that pass (which make no
// status), then the verdict, with status 0 or 1; status 4 when the data file fails while it is
// read before the fill would stop anywhere else (that failure is the report's last finding). Or
// failure says why the check could not run, with status 2, 3 or 4 (the data file cannot be
// opened).
struct CheckResult {
  int status = 0;
  std::vector<std::string> report;
  std::string failure;
};
CheckResult RunCheck(const Program& program, const Options& options, const RunFiles& files,
                     const text::CodePage& dataCodePage, layouts::Today today);

// The lines that report the values without a place and the particulars that fail their checks,
// and the status that --strict makes of them; then the notes on particulars that pass, which
// make no status.
struct Unplaced {
  std::vector<std::string> lines;
  int status;
};
Unplaced ReportUnplaced(const word::FillReport& report, const RunOutcome& outcome,
                        const Options& options, const RunFiles& files,
                        const text::CodePage& dataCodePage);

}  // namespace app
