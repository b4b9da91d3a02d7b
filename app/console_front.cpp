#include "app/console_front.h"

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/exit_status.h"
#include "app/fill_report_text.h"
#include "app/fill_session.h"
#include "app/short_date.h"
#include "app/usage.h"
#include "i18n/translation.h"
#include "system/interruption.h"

namespace app {
namespace {

using i18n::Tr;

// Paths arrive in the locale's character set.
const text::CodePage& FileNameCodePage() {
  return text::LocaleCodePage();
}

// Each line of the message as "PROGRAM: line".
void PrintLines(std::ostream& out, const Program& program, const std::string& message) {
  size_t start = 0;
  for (;;) {
    const size_t end = message.find('\n', start);
    out << program.name << ": " << message.substr(start, end - start) << "\n";
    if (end == std::string::npos) return;
    start = end + 1;
  }
}

// The message on standard error, and the status.
int Fail(const Program& program, int status, const std::string& message) {
  PrintLines(std::cerr, program, message);
  return status;
}

}  // namespace

int RunConsoleFront(const Program& program, int argc, char** argv) {
  // The short date and the messages follow the user's locale.
  if (std::setlocale(LC_ALL, "") == nullptr) std::setlocale(LC_ALL, "C");
  i18n::UseUserLanguage();
  sys::EndInterruptedRunsCleanly();

  Options options;
  try {
    options = ParseOptions(std::vector<std::string>(argv, argv + argc));
  } catch (const UsageError& e) {
    return Fail(program, kExitUsage, Tr("%1 (see --help)", {e.what()}));
  }
  if (options.help) {
    std::cout << UsageText(program);
    return kExitFilled;
  }
  if (options.version) {
    std::cout << VersionText(program);
    return kExitFilled;
  }

  if (const std::string note = FollowByteOrderMark(options); !note.empty()) {
    std::cerr << program.name << ": " << note << "\n";
  }
  std::unique_ptr<text::CodePage> codePage;
  try {
    codePage =
        std::make_unique<text::CodePage>(options.codePage.value_or(text::CodePage::DefaultName()));
  } catch (const std::exception& e) {
    return Fail(program, kExitUsage, e.what());
  }
  const RunFiles files = MakeRunFiles(options, FileNameCodePage());
  if (options.check) {
    const CheckResult check =
        RunCheck(program, options, files, *codePage, [&] { return TodayShortDate(*codePage); });
    if (!check.failure.empty()) return Fail(program, check.status, check.failure);
    for (const std::string& line : check.report) std::cout << line << "\n";
    return check.status;
  }

  Backend backend;
  try {
    backend = MakeBackend(options, FileNameCodePage());
  } catch (const UsageError& e) {
    return Fail(program, kExitUsage, Tr("%1 (see --help)", {e.what()}));
  }
  if (!backend.word) return Fail(program, backend.failureStatus, backend.failure);

  word::FillReport report;
  RunEnvironment env{*backend.word, *codePage, [] {}, [&] { return TodayShortDate(*codePage); },
                     &report};
  const RunOutcome outcome = Word1Click(program, {files, options.optionFlag}, env);
  Finished finished = FinishFill(backend, outcome, options, files);
  std::cout.flush();
  for (const std::string& note : finished.notes) std::cerr << program.name << ": " << note << "\n";
  if (finished.outcome.status == kExitFilled && finished.outcome.earlyStop) {
    std::cerr << program.name << ": "
              << Tr("note: the fill ended at line %1 of the data file (end of data or an empty "
                    "line); the rest of the document is left as the template has it",
                    {std::to_string(finished.outcome.lastLine)})
              << "\n";
  }
  const Unplaced unplaced = ReportUnplaced(report, finished.outcome, options, files, *codePage);
  for (const std::string& line : unplaced.lines) std::cerr << program.name << ": " << line << "\n";
  if (backend.engine == nullptr) backend.word.reset();  // let go of Word (or Writer) first
  if (finished.outcome.status != kExitFilled) {
    return Fail(program, finished.outcome.status, finished.outcome.message);
  }
  if (!finished.notice.empty()) PrintLines(std::cout, program, finished.notice);
  return unplaced.status;
}

}  // namespace app
