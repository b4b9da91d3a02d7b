// LibreOffice run headless to convert a document: the one way the engine runs it, for legacy
// templates and for the PDF copy of a filled document.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "docx/office/office_error.h"

namespace docx {

// soffice on the PATH, or an empty string.
std::string FindOffice();

// How one conversion ended.
struct OfficeRun {
  bool timedOut = false;  // stopped when the time limit ran out
  int status = 0;         // soffice's exit status
  std::string logTail;    // the last of what it printed, on one line
  // The converted file's bytes, when soffice ended with status 0 and wrote it.
  std::optional<std::string> output;
};

// Runs soffice headless, with a private profile in a fresh temporary folder, without a shell,
// on a copy of input named inputName in that folder: `soffice --convert-to convertTo`, whose
// result is read from outputName there. Everything temporary is removed afterwards (and by an
// interruption, with the office's process group); a run longer than timeLimit is stopped.
// Raises PackageError when the folder cannot be made or soffice cannot be started.
OfficeRun ConvertWithOffice(const std::string& soffice, std::string_view input,
                            const std::string& inputName, const std::string& convertTo,
                            const std::string& outputName, std::chrono::seconds timeLimit);

// What `soffice --version` prints, on one line; empty when it fails or takes too long.
std::string OfficeVersionText(const std::string& soffice, std::chrono::seconds timeLimit);

}  // namespace docx
