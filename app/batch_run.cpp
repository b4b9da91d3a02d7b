#include "app/batch_run.h"

#include <chrono>
#include <optional>
#include <thread>

#include "app/command_line.h"
#include "app/exit_status.h"
#include "datafile/data_file.h"
#include "word/file_name.h"

namespace app {
namespace {

RunOutcome Failure(int status, std::string message, bool escaped = false) {
  RunOutcome outcome;
  outcome.status = status;
  outcome.message = std::move(message);
  outcome.escaped = escaped;
  return outcome;
}

// Step 3: connect, open the template, activate it. Any failure ends the run here.
void OpenTemplate(const std::string& templatePath, RunEnvironment& env) {
  if (!env.word.IsConnected()) env.word.Connect();
  const std::u16string fileName = word::FileNameToUtf16(env.fileNameCodePage, templatePath);
  env.processMessages();
  env.word.DocumentsOpen(fileName);
  env.processMessages();
  env.word.ActiveDocumentActivate();
}

// Steps 4 to 7: show Word.
void ShowWord(RunEnvironment& env) {
  env.processMessages();
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  env.processMessages();
  env.word.SetVisible(true);
  env.word.ApplicationActivate();
  env.processMessages();
}

std::string AtLine(const datafile::DataFile& data) {
  return "line " + std::to_string(data.LineNumber()) + " of the data file " + data.Path();
}

}  // namespace

RunOutcome Word1Click(const Program& program, const RunRequest& request, RunEnvironment& env) {
  const std::string templatePath = TemplatePath(request.dataPath, env.fileNameCodePage);
  try {
    OpenTemplate(templatePath, env);
  } catch (const std::exception& e) {
    return Failure(kExitTemplate, "cannot open the template " + templatePath + ": " + e.what());
  }
  try {
    ShowWord(env);
  } catch (const std::exception& e) {
    return Failure(kExitTemplate, std::string("cannot show the document: ") + e.what(), true);
  }

  std::optional<datafile::DataFile> data;
  try {
    data.emplace(request.dataPath);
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
  if (env.report != nullptr) env.report->SetLineSource([&data] { return data->LineNumber(); });
  try {
    outcome.earlyStop = program.layout(fill) == layouts::LayoutEnd::kEarlyStop;
  } catch (const datafile::DataFileError& e) {
    outcome.status = kExitDataFile;
    outcome.cause = e.what();
    outcome.message = outcome.cause + " (reading " + AtLine(*data) + ")";
  } catch (const std::exception& e) {
    outcome.status = kExitLayoutFailure;
    outcome.cause = e.what();
    outcome.message = "the fill stopped at " + AtLine(*data) + ": " + outcome.cause;
  }
  outcome.lastLine = data->LineNumber();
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
