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

// How long LibreOffice may take for a document whose text (the WordprocessingML parts that it
// lays out, inflated; see DeclaredPartSizes) takes textBytes and whose other parts (pictures,
// embedded files) take otherBytes: the base, three times what its import and layout of a long
// table take, which grow with the cube of the text (0.55 s of processor time times the cube of
// its size in MiB, measured on house documents of 1,000 to 6,000 rows), so that a long
// document is not cut off, and 1 s for each MiB of the other parts, which it only copies or
// encodes again (three times the 0.28 s a MiB that pictures were measured to add); never more
// than eight hours. For a copy whose long tables are cut into pieces (see OfficeCopyOf), whose
// time grows with the text, wholeTableBytes gives what its long tables laid out whole take:
// only they have the cube, the text three times 4 s a MiB (a house document of 10,000 rows cut
// into pieces, 15 MiB, took 48 to 59 s of processor time).
std::chrono::seconds OfficeTimeLimit(std::chrono::seconds base, uint64_t textBytes,
                                     uint64_t otherBytes = 0,
                                     std::optional<uint64_t> wholeTableBytes = std::nullopt);

// Runs soffice headless, with a private profile in a fresh run folder (see RunFolder), without
// a shell, on a copy of input named inputName in that folder: `soffice --convert-to convertTo`,
// whose result is read from outputName there. The office's XDG, runtime and temporary folders
// are in that folder too, so that it writes nothing elsewhere; HOME stays the user's, and links
// in its XDG folders lead to the user's fontconfig configuration and fonts, for fontconfig to
// find them as it does for the user. The office's process group ends with the program however it
// ends (see sys::ProcessStart::endsWithProgram). Everything temporary is removed afterwards (and by
// an interruption, with the office's process group; after a SIGKILL, by the next run); a run
// longer than work.timeLimit is stopped. Raises PackageError when the folder cannot be made
// (the temporary folder named) or soffice cannot be started, OfficeError when its end cannot be
// waited for.
OfficeRun ConvertWithOffice(const std::string& soffice, std::string_view input,
                            const std::string& inputName, const std::string& convertTo,
                            const std::string& outputName, const OfficeWork& work);

// What `soffice --version` prints, on one line; empty when it fails or takes too long.
std::string OfficeVersionText(const std::string& soffice, std::chrono::seconds timeLimit);

}  // namespace docx
