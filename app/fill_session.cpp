#include "app/fill_session.h"

#include <iostream>

#include "app/exit_status.h"
#include "app/fill_report_text.h"
#include "backends/docx/docx_word.h"
#include "backends/trace/trace_word.h"
#include "i18n/translation.h"
#include "layouts/fill_failure.h"
#ifdef _WIN32
#include "backends/com/com_word.h"
#endif
#ifdef FILL_WITH_WRITER
#include <unistd.h>

#include "backends/writer/writer_word.h"
#endif

namespace app {
namespace {

using i18n::Tr;

// What an engine's failure to write the output says, with the options that help.
std::string OutputFailure(const std::exception& e) {
  if (layouts::CausedBy<word::DocxWord::OutputExists>(e)) {
    return Tr("%1; use --force to replace it, or --output=PATH to write elsewhere", {e.what()});
  }
  return e.what();
}

}  // namespace

Backend MakeBackend(const Options& options, const text::CodePage& fileNameCodePage) {
  Backend backend;
  switch (options.engine) {
    case Engine::kTrace:
      backend.word = std::make_unique<word::TraceWord>(
          [](const std::string& line) { std::cout << line << '\n'; });
      return backend;
    case Engine::kWriter:
#if defined(_WIN32)
      throw UsageError(Tr("--engine=writer is not available on Windows"));
#elif defined(FILL_WITH_WRITER)
      backend.word =
          std::make_unique<word::WriterWord>(options.pipe.value_or(word::WriterWord::DefaultPipe()),
                                             isatty(STDERR_FILENO) ? &std::cerr : nullptr);
      return backend;
#else
      backend.failureStatus = kExitTemplate;
      backend.failure =
          Tr("this build has no LibreOffice Writer support (--engine=writer): build it with "
             "the LibreOffice SDK installed (Debian's libreoffice-dev)");
      return backend;
#endif
    case Engine::kDefault:
#ifdef _WIN32
      backend.word = std::make_unique<word::ComWord>();
      return backend;
#endif
    case Engine::kDocx: {
      auto docx = std::make_unique<word::DocxWord>(fileNameCodePage);
      backend.engine = docx.get();
      backend.word = std::move(docx);
      return backend;
    }
  }
  throw UsageError("unknown engine");
}

Finished FinishFill(Backend& backend, RunOutcome outcome, const Options& options,
                    const std::string& outputPath) {
  Finished finished{std::move(outcome), {}, {}};
  RunOutcome& run = finished.outcome;
#ifdef FILL_WITH_WRITER
  // Writer is sent the last of the fill now: a failure there is the fill's own.
  if (auto* writer = dynamic_cast<word::WriterWord*>(backend.word.get()); writer != nullptr) {
    try {
      writer->Finish();
    } catch (const std::exception& e) {
      if (run.status == kExitFilled) {
        run.status = kExitLayoutFailure;
        run.message = Tr("the fill stopped at its end: %1", {e.what()});
      }
    }
  }
#endif
#ifdef _WIN32
  // The engine reads no legacy template on Windows; Word does.
  if (run.failure && backend.engine != nullptr) {
    try {
      std::rethrow_exception(run.failure);
    } catch (const std::exception& e) {
      if (layouts::CausedBy<word::DocxWord::LegacyTemplateOnWindows>(e)) {
        run.message = Tr("%1; or fill it in Word (without --engine=docx)", {run.message});
      }
    } catch (...) {
    }
  }
#endif
  // Without the layout started (no template, no data file) nothing is written.
  if (backend.engine == nullptr || !run.layoutRan) return finished;
  try {
    if (backend.engine->Save(outputPath, options.force, options.dataPath).macrosDropped) {
      finished.notes.push_back(
          Tr("note: the template's macros (its VBA project) are left out of %1, as a .docx "
             "holds none; --output=PATH.docm keeps them",
             {outputPath}));
    }
  } catch (const std::exception& e) {
    const std::string failure = Tr("the filled document was not written: %1", {OutputFailure(e)});
    run.message = run.status == kExitFilled ? failure : run.message + "\n" + failure;
    run.status = kExitOutput;
    return finished;
  }
  if (run.status == kExitFilled) {
    finished.notice = Tr("the filled document is %1", {outputPath});
  } else {
    run.message += "\n" + Tr("the document as filled up to there is written to %1", {outputPath});
  }
  return finished;
}

Unplaced ReportUnplaced(const word::FillReport& report, const RunOutcome& outcome,
                        const Options& options, const text::CodePage& dataCodePage,
                        const text::CodePage& fileNameCodePage) {
  Unplaced unplaced{UnplacedValueLines(report, {dataCodePage, fileNameCodePage}, options.dataPath,
                                       TemplatePath(options.dataPath, fileNameCodePage)),
                    outcome.status};
  // With --strict a fill that left values without a place ends with a status of its own.
  if (unplaced.status == kExitFilled && options.strict && !unplaced.lines.empty()) {
    unplaced.status = kExitUnplaced;
  }
  return unplaced;
}

}  // namespace app
