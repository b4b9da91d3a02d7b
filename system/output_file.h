// Writing an output file: whole or not at all, an existing one kept unless it is to be replaced.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "i18n/translation.h"

namespace sys {

// The output cannot be written; the message names it and says why.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The output exists and is not to be replaced: the caller says how to replace it or to write
// elsewhere.
class ExistingOutputError : public OutputError {
 public:
  using OutputError::OutputError;
};

// In the messages below, shownPath is the output's name as a message shows it, which the caller
// makes (a name from outside may hold controls that must not reach the terminal).

// The output cannot be written, and why (the system's text).
inline std::string CannotWriteOutput(const std::string& shownPath, const std::string& why) {
  return i18n::Tr("cannot write the output %1: %2", {shownPath, why});
}

// The output exists and force is not set (raised as ExistingOutputError).
inline std::string ExistingOutputRefusal(const std::string& shownPath) {
  return i18n::Tr(
      "the output %1 already exists and is not overwritten (it may hold your own edits)",
      {shownPath});
}

// Raises OutputError when path names a folder (one that exists, or a name ending in a
// separator): no file can be written there.
void RefuseFolderOutput(const std::string& path, const std::string& shownPath);

// Writes the output through write, which receives the name of a new, empty temporary file in
// the output's folder and fills it; that file is then flushed to disk and renamed over path.
// The temporary file has a short name of its own, so that any output name the file system
// takes will do, and an interrupted run removes it (InterruptCleanupPath). A path that names a
// folder is refused (RefuseFolderOutput). An existing file at path is replaced only when force
// is set (it may hold the user's own edits); otherwise ExistingOutputError says so and nothing
// is written. When write or anything after it fails, the temporary file is removed and path is
// left as it was.
void WriteFileWhole(const std::string& path, const std::string& shownPath, bool force,
                    const std::function<void(const std::string& temporaryPath)>& write);

// Fills the temporary file that write receives with bytes; OutputError naming the output when
// it cannot.
void WriteBytesTo(const std::string& temporaryPath, std::string_view bytes,
                  const std::string& shownPath);

// The position in a file being written, beyond 2 GiB too, as the platform's C library has it:
// fseek and ftell (0, and the offset, or -1).
int SeekFile(std::FILE* file, int64_t offset, int whence);
int64_t TellFile(std::FILE* file);

}  // namespace sys
