#include "app/batch_run.h"

#include <cctype>
#include <chrono>
#include <optional>
#include <thread>

#include "app/command_line.h"
#include "app/exit_status.h"
#include "backends/docx/docx_word.h"
#include "datafile/data_file.h"
#include "i18n/translation.h"
#include "layouts/fill_failure.h"
#include "system/same_file.h"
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
void OpenTemplate(const std::string& templatePath, RunEnvironment& env) {
  if (!env.word.IsConnected()) env.word.Connect();
  const std::u16string fileName = text::FileNameToUtf16(env.fileNameCodePage, templatePath);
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

// How the template is found, for a message on a data file given in the template's place.
std::string PathRule() {
  return Tr(
      "the template's path is the data file's path less its last three characters, "
      "followed by \"doc\"");
}

bool EndsWithDoc(std::string_view path) {
  if (path.size() < 3) return false;
  std::string tail(path.substr(path.size() - 3));
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == "doc";
}

// A data file that is the template itself is refused, as its own name (plan.doc, which the
// path rule maps to itself) or another name of the same file (a link). The data file expected
// is then named: plan.txt for plan.doc.
void RefuseTheTemplateAsDataFile(const std::string& dataPath, const std::string& templatePath) {
  if (!sys::SameFile(dataPath, templatePath)) return;
  if (EndsWithDoc(dataPath)) {
    throw datafile::DataFileError(
        Tr("%1 is the template, not a data file: give the data file %2 (%3)",
           {text::ShownFileName(dataPath),
            text::ShownFileName(dataPath.substr(0, dataPath.size() - 3) + "txt"), PathRule()}));
  }
  throw datafile::DataFileError(
      Tr("the data file %1 is the template %2 itself, under another name (a link): give the "
         "data file %1 as a file of its own (%3)",
         {text::ShownFileName(dataPath), text::ShownFileName(templatePath), PathRule()}));
}

}  // namespace

RunOutcome Word1Click(const Program& program, const RunRequest& request, RunEnvironment& env) {
  const std::string templatePath = TemplatePath(request.dataPath, env.fileNameCodePage);
  // The template given for the data file is refused before anything is opened.
  try {
    RefuseTheTemplateAsDataFile(request.dataPath, templatePath);
  } catch (const datafile::DataFileError& e) {
    return Failure(kExitDataFile, e.what(), true);
  }
  try {
    OpenTemplate(templatePath, env);
  } catch (const std::exception& e) {
    // The engine's refusal names the template itself; Word's and Writer's texts do not.
    RunOutcome outcome = Failure(
        kExitTemplate,
        layouts::CausedBy<word::DocxWord::TemplateUnread>(e)
            ? std::string(e.what())
            : Tr("cannot open the template %1: %2", {text::ShownFileName(templatePath), e.what()}));
    outcome.failure = std::current_exception();
    return outcome;
  }
  try {
    ShowWord(env);
  } catch (const std::exception& e) {
    return Failure(kExitTemplate, Tr("cannot show the document: %1", {e.what()}), true);
  }

  std::optional<datafile::DataFile> data;
  try {
    data.emplace(request.dataPath, env.codePage.ByteOrderMark());
  } catch (const datafile::NotTextError& e) {
    return Failure(kExitDataFile,
                   Tr("%1: give the data file of the template %2 (%3)",
                      {e.what(), text::ShownFileName(templatePath), PathRule()}),
                   true);
  } catch (const std::exception& e) {
    return Failure(kExitDataFile, e.what(), true);
  }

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
