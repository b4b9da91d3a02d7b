#include "app/console_front.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <iostream>
#include <memory>

#include "app/command_line.h"
#include "app/exit_status.h"
#include "app/short_date.h"
#include "app/usage.h"
#include "word/docx_word.h"
#include "word/trace_word.h"
#ifdef FILL_WITH_WRITER
#include "word/writer_word.h"
#endif

namespace app {
namespace {

// Paths arrive in the locale's character set; the plain C locale is taken as UTF-8, as current
// POSIX systems name their files.
const word::CodePage& FileNameCodePage() {
  static const word::CodePage codePage = [] {
    const std::string charset = nl_langinfo(CODESET);
    return word::CodePage(charset == "ANSI_X3.4-1968" ? "UTF-8" : charset);
  }();
  return codePage;
}

int Fail(const Program& program, int status, const std::string& message) {
  std::cerr << program.name << ": " << message << "\n";
  return status;
}

// Saves what the fill wrote, also after a failure inside the fill, as Word would still show it.
int SaveFilled(const Program& program, const word::DocxWord& engine, const RunOutcome& outcome,
               const std::string& outputPath, bool force) {
  try {
    engine.Save(outputPath, force);
  } catch (const std::exception& e) {
    if (outcome.status != kExitFilled) Fail(program, outcome.status, outcome.message);
    return Fail(program, kExitOutput,
                std::string("the filled document was not written: ") + e.what());
  }
  if (outcome.status != kExitFilled) {
    Fail(program, outcome.status, outcome.message);
    return Fail(program, outcome.status,
                "the document as filled up to there is written to " + outputPath);
  }
  std::cout << program.name << ": the filled document is " << outputPath << "\n";
  return kExitFilled;
}

}  // namespace

int RunConsoleFront(const Program& program, int argc, char** argv) {
  // The short date follows the user's locale.
  if (std::setlocale(LC_ALL, "") == nullptr) std::setlocale(LC_ALL, "C");

  Options options;
  try {
    options = ParseOptions(std::vector<std::string>(argv, argv + argc));
  } catch (const UsageError& e) {
    return Fail(program, kExitUsage, std::string(e.what()) + " (see --help)");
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
                "this build has no LibreOffice Writer support (--engine=writer): build it with the "
                "LibreOffice SDK installed (Debian's libreoffice-dev)");
#endif
  } else {
    auto docx = std::make_unique<word::DocxWord>(FileNameCodePage());
    engine = docx.get();
    word = std::move(docx);
  }

  RunEnvironment env{*word, *codePage, FileNameCodePage(), [] {},
                     [&] { return TodayShortDate(*codePage); }};
  RunOutcome outcome = Word1Click(program, {options.dataPath, options.optionFlag}, env);
#ifdef FILL_WITH_WRITER
  // Writer is sent the last of the fill now: a failure there is the fill's own.
  if (auto* writer = dynamic_cast<word::WriterWord*>(word.get()); writer != nullptr) {
    try {
      writer->Finish();
    } catch (const std::exception& e) {
      if (outcome.status == kExitFilled) {
        outcome.status = kExitLayoutFailure;
        outcome.message = std::string("the fill stopped at its end: ") + e.what();
      }
    }
  }
#endif
  std::cout.flush();
  if (outcome.status == kExitFilled && outcome.earlyStop) {
    std::cerr << program.name << ": note: the fill ended at line " << outcome.lastLine
              << " of the data file (end of data or an empty line); the rest of the document is "
                 "left as the template has it\n";
  }
  // Without the layout started (no template, no data file) nothing is written.
  if (engine == nullptr || !outcome.layoutRan) {
    word.reset();  // the backend lets go of Word (or Writer) before the program reports
    if (outcome.status != kExitFilled) return Fail(program, outcome.status, outcome.message);
    return kExitFilled;
  }
  return SaveFilled(program, *engine, outcome,
                    options.outputPath.value_or(FilledDocumentPath(TemplatePath(options.dataPath))),
                    options.force);
}

}  // namespace app
