// LibreOffice run headless to convert a document: the one way the engine runs it, for legacy
// templates and for the PDF copy of a filled document.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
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

// What LibreOffice is asked to do, as the user is told while it works.
struct OfficeWork {
  std::string what;                   // "making the PDF/A copy with LibreOffice", ...
  std::chrono::seconds timeLimit{0};  // it is stopped after this
  // Where the elapsed seconds are shown while it works (a terminal), or nullptr.
  std::ostream* progress = nullptr;
};

// How long LibreOffice may take for a document whose parts, inflated, take documentBytes: the
// base, and three times what its import and layout of a long table take, which grow with the
// cube of the document (0.55 s of processor time times the cube of its size in MiB, measured on
// house documents of 1,000 to 6,000 rows), so that a long document is not cut off; never more
// than eight hours.
std::chrono::seconds OfficeTimeLimit(std::chrono::seconds base, uint64_t documentBytes);

// Runs soffice headless, with a private profile in a fresh temporary folder, without a shell,
// on a copy of input named inputName in that folder: `soffice --convert-to convertTo`, whose
// result is read from outputName there. The office's home, its XDG folders and its temporary
// folder are in that folder too, so that it writes nothing elsewhere (fontconfig still finds
// the user's own fonts). Everything temporary is removed afterwards (and by an interruption,
// with the office's process group); a run longer than work.timeLimit is stopped. Raises
// PackageError when the folder cannot be made or soffice cannot be started.
OfficeRun ConvertWithOffice(const std::string& soffice, std::string_view input,
                            const std::string& inputName, const std::string& convertTo,
                            const std::string& outputName, const OfficeWork& work);

// What `soffice --version` prints, on one line; empty when it fails or takes too long.
std::string OfficeVersionText(const std::string& soffice, std::chrono::seconds timeLimit);

}  // namespace docx
