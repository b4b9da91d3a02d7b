#include "app/batch_run.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

#include "app/exit_status.h"
#include "backends/docx/docx_word.h"
#include "datafile/data_file.h"
#include "i18n/translation.h"
#include "layouts/fill_failure.h"
#include "text/file_name.h"

namespace app {
namespace {

using i18n::Tr;

RunOutcome Failure(int status, std::string message, bool escaped = false) {
  RunOutcome outcome;
  outcome.status = status;
  outcome.message = std::move(message);
  outcome.escaped = escaped;
  return outcome;
}

// Connects to Word, opens the template and activates it. Any failure ends the run here.
void OpenTemplate(const RunFiles& files, RunEnvironment& env) {
  if (!env.word.IsConnected()) env.word.Connect();
  const std::u16string fileName = text::FileNameToUtf16(files.fileNameCodePage, files.templ);
  env.processMessages();
  env.word.DocumentsOpen(fileName);
  env.processMessages();
  env.word.ActiveDocumentActivate();
}

// Shows Word and brings it to the front, the window's messages processed around the requests.
void ShowWord(RunEnvironment& env) {
  env.processMessages();
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  env.processMessages();
  env.word.SetVisible(true);
  env.word.ApplicationActivate();
  env.processMessages();
}

}  // namespace

RunOutcome Word1Click(const Program& program, const RunRequest& request, RunEnvironment& env) {
  const RunFiles& files = request.files;
  // The template given for the data file is refused before anything is opened.
  try {
    RefuseTheTemplateAsDataFile(files);
  } catch (const datafile::DataFileError& e) {
    return Failure(kExitDataFile, e.what(), true);
  }
  // The data file is opened before the template, so that a document given in its place is
  // refused before any template is opened (converted by LibreOffice, or opened in a Word started
  // for it). Any other failure to open it is the run's once Word shows the template, as always.
  // A data file that is a pipe or a device (a terminal) can keep its opening or first read
  // waiting for a writer: it is opened after the template, lest a missing template wait for it.
  std::optional<datafile::DataFile> data;
  std::optional<std::string> unopened;  // why the data file does not open
  const auto openData = [&]() -> std::optional<RunOutcome> {
    try {
      data.emplace(files.data, env.codePage.ByteOrderMark());
    } catch (const datafile::NotTextError& e) {
      return Failure(kExitDataFile, DocumentAsDataFileRefusal(e.what(), files), true);
    } catch (const std::exception& e) {
      unopened = e.what();
    }
    return std::nullopt;
  };
  std::error_code notStated;
  const std::filesystem::file_status kind = std::filesystem::status(files.data, notStated);
  const bool mayWait = std::filesystem::is_fifo(kind) || std::filesystem::is_character_file(kind) ||
                       std::filesystem::is_socket(kind);
  if (!mayWait) {
    if (std::optional<RunOutcome> refused = openData()) return std::move(*refused);
  }
  try {
    OpenTemplate(files, env);
  } catch (const std::exception& e) {
    // The engine's refusal names the template itself; Word's and Writer's texts do not.
    RunOutcome outcome = Failure(
        kExitTemplate,
        layouts::CausedBy<word::DocxWord::TemplateUnread>(e)
            ? std::string(e.what())
            : Tr("cannot open the template %1: %2", {text::ShownFileName(files.templ), e.what()}));
    outcome.failure = std::current_exception();
    return outcome;
  }
  try {
    ShowWord(env);
  } catch (const std::exception& e) {
    return Failure(kExitTemplate, Tr("cannot show the document: %1", {e.what()}), true);
  }

  if (mayWait) {
    if (std::optional<RunOutcome> refused = openData()) return std::move(*refused);
  }
  if (unopened) return Failure(kExitDataFile, *unopened, true);

  RunOutcome outcome;
  outcome.layoutRan = true;
  layouts::FillContext fill{
      *data,        env.word,
      env.codePage, env.processMessages,
      env.today,    program.readsOptionFlag ? request.optionFlag : std::string(),
      env.report};
  if (env.report != nullptr)
    env.report->SetLineSource([&fill] { return layouts::ValueLine(fill); });
  try {
    outcome.earlyStop = program.layout(fill) == layouts::LayoutEnd::kEarlyStop;
  } catch (const std::exception& e) {
    outcome.failure = std::current_exception();
    outcome.cause = e.what();
    // A failure keeps its kind also where the layout named the bookmark or cell it met.
    if (layouts::CausedBy<datafile::DataFileError>(e)) {
      outcome.status = kExitDataFile;
      outcome.message = Tr("%1 (reading line %2 of the data file %3)",
                           {outcome.cause, std::to_string(layouts::ValueLine(fill)),
                            text::ShownFileName(data->Path())});
    } else {
      outcome.status = kExitLayoutFailure;
      outcome.message = Tr("the fill stopped at line %1 of the data file %2: %3",
                           {std::to_string(layouts::ValueLine(fill)),
                            text::ShownFileName(data->Path()), outcome.cause});
    }
  }
  outcome.lastLine = layouts::ValueLine(fill);
  outcome.readsAsUtf8 =
      data->ReadsAsUtf8() && env.codePage.ByteOrderMark() != text::kUtf8ByteOrderMark;
  if (env.report != nullptr) env.report->SetLineSource({});

  try {
    data->Close();
  } catch (const std::exception& e) {
    if (outcome.status == 0) {
      outcome.status = kExitDataFile;
      outcome.message = e.what();
      outcome.escaped = true;
    }
  }
  return outcome;
}

}  // namespace app
