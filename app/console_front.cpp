#include "app/console_front.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#include "app/command_line.h"
#include "app/exit_status.h"
#include "app/fill_report_text.h"
#include "app/short_date.h"
#include "app/usage.h"
#include "docx/interruption.h"
#include "i18n/translation.h"
#include "word/check_word.h"
#include "word/docx_word.h"
#include "word/trace_word.h"
#ifdef FILL_WITH_WRITER
#include "word/writer_word.h"
#endif

namespace app {
namespace {

using i18n::Tr;

// Paths arrive in the locale's character set.
const word::CodePage& FileNameCodePage() {
  return word::LocaleCodePage();
}

// SIGINT, SIGTERM and SIGHUP are taken by a thread of their own instead of a handler: it
// removes what the run has left behind (the temporary output, a conversion's folder and its
// office) with ordinary calls, then ends the program with 128 + the signal's number.
void EndInterruptedRunsCleanly() {
  static std::once_flag once;
  std::call_once(once, [] {
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, s);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals] {
      int received = 0;
      while (sigwait(&signals, &received) != 0) {
      }
      docx::CleanUpInterruptedRun();
      _exit(128 + received);
    }).detach();
  });
}

int Fail(const Program& program, int status, const std::string& message) {
  std::cerr << program.name << ": " << message << "\n";
  return status;
}

// Saves what the fill wrote, also after a failure inside it, as Word would still show it.
int SaveFilled(const Program& program, const word::DocxWord& engine, const RunOutcome& outcome,
               const Options& options, const std::string& outputPath) {
  try {
    engine.Save(outputPath, options.force, options.dataPath);
  } catch (const std::exception& e) {
    if (outcome.status != kExitFilled) Fail(program, outcome.status, outcome.message);
    return Fail(program, kExitOutput, Tr("the filled document was not written: %1", {e.what()}));
  }
  if (outcome.status != kExitFilled) {
    Fail(program, outcome.status, outcome.message);
    return Fail(program, outcome.status,
                Tr("the document as filled up to there is written to %1", {outputPath}));
  }
  std::cout << program.name << ": " << Tr("the filled document is %1", {outputPath}) << "\n";
  return kExitFilled;
}

// A checking run: the fill against the template's read-only view; what it would not put in
// place goes to standard output, one line each, then the verdict.
int Check(const Program& program, const Options& options, const word::CodePage& codePage) {
  if (options.engine == Engine::kTrace || options.engine == Engine::kWriter) {
    return Fail(program, kExitUsage,
                Tr("--check reads the template with the embedded engine; it takes no --trace or "
                   "--engine=writer (see --help)"));
  }
  word::FillReport report;
  word::CheckWord check(FileNameCodePage(), report);
  RunEnvironment env{
      check,  codePage, FileNameCodePage(), [] {}, [&] { return TodayShortDate(codePage); },
      &report};
  const RunOutcome outcome = Word1Click(program, {options.dataPath, options.optionFlag}, env);
  if (outcome.status == kExitTemplate || outcome.status == kExitDataFile) {
    return Fail(program, outcome.status, outcome.message);
  }
  const std::string templatePath = TemplatePath(options.dataPath, FileNameCodePage());
  const std::vector<std::string> findings =
      CheckFindingLines(report, outcome, {codePage, FileNameCodePage()});
  for (const std::string& line : findings) std::cout << line << "\n";
  if (findings.empty()) {
    std::cout << Tr("every value of %1 would find its place in %2",
                    {options.dataPath, templatePath})
              << "\n";
    return kExitFilled;
  }
  std::cout << Tr("not every value of %1 would find its place in %2",
                  {options.dataPath, templatePath})
            << "\n";
  return kExitCheckFound;
}

}  // namespace

int RunConsoleFront(const Program& program, int argc, char** argv) {
  // The short date and the messages follow the user's locale.
  if (std::setlocale(LC_ALL, "") == nullptr) std::setlocale(LC_ALL, "C");
  i18n::UseUserLanguage();
  EndInterruptedRunsCleanly();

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

  std::unique_ptr<word::CodePage> codePage;
  try {
    codePage =
        std::make_unique<word::CodePage>(options.codePage.value_or(word::CodePage::DefaultName()));
  } catch (const std::exception& e) {
    return Fail(program, kExitUsage, e.what());
  }
  if (options.check) return Check(program, options, *codePage);

  std::unique_ptr<word::WordConnection> word;
  word::DocxWord* engine = nullptr;  // the embedded engine, whose document is saved at the end
  if (options.engine == Engine::kTrace) {
    word = std::make_unique<word::TraceWord>(
        [](const std::string& line) { std::cout << line << '\n'; });
  } else if (options.engine == Engine::kWriter) {
#ifdef FILL_WITH_WRITER
    word =
        std::make_unique<word::WriterWord>(options.pipe.value_or(word::WriterWord::DefaultPipe()),
                                           isatty(STDERR_FILENO) ? &std::cerr : nullptr);
#else
    return Fail(program, kExitTemplate,
                Tr("this build has no LibreOffice Writer support (--engine=writer): build it with "
                   "the LibreOffice SDK installed (Debian's libreoffice-dev)"));
#endif
  } else {
    auto docx = std::make_unique<word::DocxWord>(FileNameCodePage());
    engine = docx.get();
    word = std::move(docx);
  }

  word::FillReport report;
  RunEnvironment env{
      *word,  *codePage, FileNameCodePage(), [] {}, [&] { return TodayShortDate(*codePage); },
      &report};
  RunOutcome outcome = Word1Click(program, {options.dataPath, options.optionFlag}, env);
#ifdef FILL_WITH_WRITER
  // Writer is sent the last of the fill now: a failure there is the fill's own.
  if (auto* writer = dynamic_cast<word::WriterWord*>(word.get()); writer != nullptr) {
    try {
      writer->Finish();
    } catch (const std::exception& e) {
      if (outcome.status == kExitFilled) {
        outcome.status = kExitLayoutFailure;
        outcome.message = Tr("the fill stopped at its end: %1", {e.what()});
      }
    }
  }
#endif
  std::cout.flush();
  if (outcome.status == kExitFilled && outcome.earlyStop) {
    std::cerr << program.name << ": "
              << Tr("note: the fill ended at line %1 of the data file (end of data or an empty "
                    "line); the rest of the document is left as the template has it",
                    {std::to_string(outcome.lastLine)})
              << "\n";
  }
  const std::string templatePath = TemplatePath(options.dataPath, FileNameCodePage());
  const std::vector<std::string> unplaced =
      UnplacedValueLines(report, {*codePage, FileNameCodePage()}, options.dataPath, templatePath);
  for (const std::string& line : unplaced) std::cerr << program.name << ": " << line << "\n";
  // With --strict a fill that left values without a place ends with a status of its own.
  const auto strictly = [&](int status) {
    return status == kExitFilled && options.strict && !unplaced.empty() ? kExitUnplaced : status;
  };
  // Without the layout started (no template, no data file) nothing is written.
  if (engine == nullptr || !outcome.layoutRan) {
    word.reset();  // the backend lets go of Word (or Writer) before the program reports
    if (outcome.status != kExitFilled) return Fail(program, outcome.status, outcome.message);
    return strictly(kExitFilled);
  }
  return strictly(SaveFilled(program, *engine, outcome, options,
                             options.outputPath.value_or(FilledDocumentPath(templatePath))));
}

}  // namespace app
