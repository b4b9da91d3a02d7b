#include "app/fill_session.h"

#include <iostream>

#include "app/exit_status.h"
#include "app/fill_report_text.h"
#include "backends/check/check_word.h"
#include "backends/docx/docx_word.h"
#include "backends/trace/trace_word.h"
#include "datafile/data_file.h"
#include "i18n/translation.h"
#include "layouts/fill_failure.h"
#include "text/document_kind.h"
#include "text/file_name.h"
#ifdef _WIN32
#include "backends/com/com_word.h"
#else
#include <unistd.h>
#endif
#ifdef FILL_WITH_WRITER
#include "backends/writer/writer_word.h"
#endif

namespace app {
namespace {

using i18n::Tr;

// Where long work shows that it goes on: standard error when it is a terminal, else nowhere,
// so that what a script reads stays the same.
std::ostream* ProgressStream() {
#ifdef _WIN32
  return nullptr;
#else
  return isatty(STDERR_FILENO) ? &std::cerr : nullptr;
#endif
}

// The engine's limits, with LibreOffice's work shown on the terminal.
docx::PackageLimits EngineLimits() {
  docx::PackageLimits limits;
  limits.officeProgress = ProgressStream();
  return limits;
}

// What an engine's failure to write the output says, with the options that help.
std::string OutputFailure(const std::exception& e) {
  if (layouts::CausedBy<word::DocxWord::OutputExists>(e)) {
    return Tr("%1; use --force to replace it, or --output=PATH to write elsewhere", {e.what()});
  }
  return e.what();
}

// The line that names an older PDF copy beside the document of which no copy is made, after
// the message's other lines; empty when there is none.
std::string OlderPdfCopyLine(const RunFiles& files, const Options& options) {
  const std::string line = DropOlderPdfCopy(files, options.force);
  return line.empty() ? line : "\n" + line;
}

// The PDF copy of the document just saved, after a fill that ended well; when it is not made,
// the status says why (3: no LibreOffice to make it; 6: it cannot be written) and the message
// that the filled document is written all the same.
void SavePdfCopy(const word::DocxWord& engine, Finished& finished, const Options& options,
                 const RunFiles& files) {
  try {
    RefusePdfCopyOverInputs(files);
    engine.SavePdf(files.output, files.pdfCopy, options.force);
  } catch (const std::exception& e) {
    RunOutcome& run = finished.outcome;
    run.status = layouts::CausedBy<word::DocxWord::NoPdfMaker>(e) ? kExitTemplate : kExitOutput;
    run.message = OutputFailure(e) + "\n" + finished.notice;
    // An existing copy that is not replaced is named as such already.
    if (!layouts::CausedBy<word::DocxWord::OutputExists>(e)) {
      run.message += OlderPdfCopyLine(files, options);
    }
    finished.notice.clear();
    return;
  }
  finished.notice += "\n" + Tr("its PDF/A copy is %1", {text::ShownFileName(files.pdfCopy)});
}

// The message of a failure with the way out that it calls for: Word for a legacy template that
// the engine does not read on Windows, the engine where Word is missing or where Writer could
// show the filled document to no one.
std::string WithTheWayOut(const std::exception_ptr& failure, const std::string& message) {
  try {
    std::rethrow_exception(failure);
  } catch ([[maybe_unused]] const std::exception& e) {
#ifdef _WIN32
    if (layouts::CausedBy<word::DocxWord::LegacyTemplateOnWindows>(e)) {
      return Tr("%1; or fill it in Word (without --engine=docx)", {message});
    }
    if (layouts::CausedBy<word::ComWord::WordUnavailable>(e)) {
      return Tr("%1; with --engine=docx the program fills the template without Word", {message});
    }
#endif
#ifdef FILL_WITH_WRITER
    if (layouts::CausedBy<word::WriterWord::NoDisplay>(e)) {
      return Tr("%1; with --engine=docx the program writes the filled document to a file",
                {message});
    }
#endif
  } catch (...) {
  }
  return message;
}

// The embedded engine, which saves the filled document at the end.
Backend DocxBackend(const text::CodePage& fileNameCodePage) {
  Backend backend;
  auto docx = std::make_unique<word::DocxWord>(fileNameCodePage, EngineLimits());
  backend.engine = docx.get();
  backend.word = std::move(docx);
  return backend;
}

// What a data file read in the default code page that reads as UTF-8 calls for.
std::string Utf8DataFile(const std::string& dataPath, const text::CodePage& codePage) {
  return Tr(
      "the data file %1 reads as UTF-8 text (all its letters beyond ASCII are valid "
      "UTF-8), but it is read in the default code page %2, in which they are other "
      "letters; a UTF-8 data file needs --codepage=UTF-8",
      {text::ShownFileName(dataPath), codePage.Name()});
}

}  // namespace

std::string FollowByteOrderMark(Options& options) {
  if (datafile::FileByteOrderMark(options.dataPath) != text::ByteOrderMark::kUtf8) return {};
  const std::optional<std::string> given = options.codePage;
  options.codePage = "UTF-8";
  if (!given) return {};
  try {
    if (text::CodePage(*given).ByteOrderMark() == text::kUtf8ByteOrderMark) return {};
  } catch (const text::CodePageError&) {
  }
  return Tr(
      "note: the data file %1 begins with the UTF-8 byte-order mark: it is read as UTF-8, "
      "not in the code page %2 that --codepage names",
      {text::ShownFileName(options.dataPath), text::ShownFileName(*given)});
}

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
    {
      auto writer = std::make_unique<word::WriterWord>(
          options.pipe.value_or(word::WriterWord::DefaultPipe()), ProgressStream());
      // Writer is sent the last of the fill when the fill ends.
      backend.finish = [w = writer.get()] { w->Finish(); };
      backend.word = std::move(writer);
      return backend;
    }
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
#else
      return DocxBackend(fileNameCodePage);
#endif
    case Engine::kDocx:
      return DocxBackend(fileNameCodePage);
  }
  throw UsageError("unknown engine");
}

Finished FinishFill(Backend& backend, RunOutcome outcome, const Options& options,
                    const RunFiles& files) {
  Finished finished{std::move(outcome), {}, {}};
  RunOutcome& run = finished.outcome;
  // An office is sent the last of the fill now: a failure there is the fill's own.
  if (backend.finish) {
    try {
      backend.finish();
    } catch (const std::exception& e) {
      if (run.status == kExitFilled) {
        run.status = kExitLayoutFailure;
        run.message = Tr("the fill stopped at its end: %1", {e.what()});
      }
    }
  }
  if (run.failure) run.message = WithTheWayOut(run.failure, run.message);
  if (run.readsAsUtf8 && !options.codePage) {
    finished.notes.push_back(
        Tr("note: %1; if it is, fill it again with that option",
           {Utf8DataFile(files.data, text::CodePage(text::CodePage::DefaultName()))}));
  }
  // Without the layout started (no template, no data file) nothing is written.
  if (backend.engine == nullptr || !run.layoutRan) return finished;
  try {
    RefuseInputAsOutput(files, files.output);
    if (backend.engine->Save(files.output, options.force).macrosDropped) {
      finished.notes.push_back(
          Tr("note: the template's macros (its VBA project) are left out of %1, as a .docx "
             "holds none; --output=PATH.docm keeps them",
             {text::ShownFileName(files.output)}));
    }
  } catch (const std::exception& e) {
    // The engine's words name the output and say that it is not written, and why.
    const std::string failure = OutputFailure(e);
    run.message = run.status == kExitFilled ? failure : run.message + "\n" + failure;
    run.status = kExitOutput;
    return finished;
  }
  // Without --pdf, a copy that an earlier fill left under the PDF copy's name is kept, but it
  // is not one of this document and is named so, lest it be filed with it.
  if (!options.pdf) {
    if (std::string note = OlderPdfCopyNote(files); !note.empty()) {
      finished.notes.push_back(std::move(note));
    }
  }
  if (run.status == kExitFilled) {
    finished.notice = Tr("the filled document is %1", {text::ShownFileName(files.output)});
  } else {
    run.message += "\n" + Tr("the document as filled up to there is written to %1",
                             {text::ShownFileName(files.output)});
    if (options.pdf) {
      run.message += "\n" + Tr("no PDF copy is made of a fill that stopped") +
                     OlderPdfCopyLine(files, options);
    }
    return finished;
  }
  if (options.pdf) SavePdfCopy(*backend.engine, finished, options, files);
  return finished;
}

CheckResult RunCheck(const Program& program, const Options& options, const RunFiles& files,
                     const text::CodePage& dataCodePage, layouts::Today today) {
  CheckResult result;
  if (options.engine == Engine::kTrace || options.engine == Engine::kWriter) {
    result.status = kExitUsage;
    result.failure =
        Tr("--check reads the template with the embedded engine; it takes no --trace or "
           "--engine=writer (see --help)");
    return result;
  }
  word::FillReport report;
  word::CheckWord check(files.fileNameCodePage, report, EngineLimits());
  RunEnvironment env{check, dataCodePage, [] {}, std::move(today), &report};
  const RunOutcome outcome = Word1Click(program, {files, options.optionFlag}, env);
  // A data file that fails once the fill reads it is where the fill stops: what was found
  // before stays in the report.
  if (outcome.status == kExitTemplate || (outcome.status == kExitDataFile && !outcome.layoutRan)) {
    result.status = outcome.status;
    result.failure = outcome.message;
    return result;
  }
  result.report = CheckFindingLines(report, outcome, {dataCodePage, files.fileNameCodePage});
  // Each finding but a particular's is a value without its place; a note is no finding.
  const size_t notes = report.Count(word::FillReport::Kind::kParticularNote);
  const bool everyValuePlaced =
      result.report.size() == report.Count(word::FillReport::Kind::kParticular) + notes;
  result.status = result.report.size() == notes ? kExitFilled : kExitCheckFound;
  // The status is the data file's when the fill would meet its failure first, before any
  // refused request.
  if (outcome.status == kExitDataFile && report.Count(word::FillReport::Kind::kRefused) == 0) {
    result.status = kExitDataFile;
  }
  if (outcome.readsAsUtf8 && !options.codePage) {
    result.report.push_back(Utf8DataFile(files.data, dataCodePage));
    if (result.status == kExitFilled) result.status = kExitCheckFound;
  }
  result.report.push_back(CheckVerdict(report, everyValuePlaced, files.data, files.templ));
  return result;
}

Unplaced ReportUnplaced(const word::FillReport& report, const RunOutcome& outcome,
                        const Options& options, const RunFiles& files,
                        const text::CodePage& dataCodePage) {
  const ReportText text{dataCodePage, files.fileNameCodePage};
  Unplaced unplaced{UnplacedValueLines(report, text, files.data, files.templ), outcome.status};
  // The particulars that fail their checks, written as given, are told beside them.
  const std::vector<std::string> particulars = ParticularLines(report, text, files.data);
  unplaced.lines.insert(unplaced.lines.end(), particulars.begin(), particulars.end());
  // With --strict a fill that left values without a place ends with a status of its own.
  if (unplaced.status == kExitFilled && options.strict && !unplaced.lines.empty()) {
    unplaced.status = kExitUnplaced;
  }
  // The notes on particulars that pass are told last and count as nothing.
  const std::vector<std::string> notes = ParticularNoteLines(report, text);
  unplaced.lines.insert(unplaced.lines.end(), notes.begin(), notes.end());
  return unplaced;
}

}  // namespace app
