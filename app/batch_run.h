// One run of the fill (Word1Click): the template, the Word steps, the data file, the layout.
#pragma once

#include <exception>
#include <string>

#include "app/run_files.h"
#include "layouts/layout.h"
#include "text/code_page.h"
#include "word/word_connection.h"

namespace app {

// What distinguishes the three programs inside the common frame.
struct Program {
  const char* name;        // "housefill", "flatfill", "objectfill"
  layouts::Layout layout;  // the document kind's layout
  bool readsOptionFlag;    // objectfill has none
};

struct RunRequest {
  RunFiles files;  // the data file, the template and where the filled document goes
  std::string optionFlag;
};

// The outcome of a run, which the front turns into an exit status and a message.
struct RunOutcome {
  int status = 0;          // an ExitStatus
  std::string message;     // what failed and where; empty on success
  std::string cause;       // what failed, without where
  bool layoutRan = false;  // the template was opened and the layout was started
  bool earlyStop = false;  // the fill ended early at the end of data or an empty line
  // Every line read is valid UTF-8 and some hold more than ASCII, while the code page that
  // read them is another: most likely a UTF-8 data file read in the wrong code page.
  bool readsAsUtf8 = false;
  long lastLine = 0;  // the data file's line on which the fill ended
  // The failure left the run as the platform's unhandled exception did (making Word visible,
  // opening or closing the data file); the other failures are caught inside the run.
  bool escaped = false;
  // The failure that ended the run, with its causes nested; empty on success.
  std::exception_ptr failure;
};

struct RunEnvironment {
  word::WordConnection& word;
  const text::CodePage& codePage;  // the data file's and the program's texts
  layouts::ProcessMessages processMessages;
  layouts::Today today;
  // Gathers what the fill did not put in place, with the data file's lines; nullptr for none.
  word::FillReport* report = nullptr;
};

RunOutcome Word1Click(const Program& program, const RunRequest& request, RunEnvironment& env);

}  // namespace app
