// The private folder of one LibreOffice run, in the temporary folder: the input's copy, the
// office's profile, home-like folders and output. While the run lives it holds a lock on a file
// inside, which the system lets go however the program ends, so that a later run can tell a
// folder whose owner is gone (killed, SIGKILL included) and remove it.
#pragma once

#include <filesystem>

#include "system/interruption.h"

namespace docx {

// The temporary folder that the run folders go in: TMPDIR (made absolute when relative), else
// /tmp. Raises PackageError naming it when it does not exist, is not a folder or cannot be
// written.
std::filesystem::path TemporaryFolder();

class RunFolder {
 public:
  // Removes what runs whose program is gone left in the temporary folder, then makes a fresh
  // folder of its own (0700) there. Raises PackageError when it cannot.
  RunFolder();
  // Removes the folder (also done by an interrupted run's cleanup).
  ~RunFolder();
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  // Absolute.
  const std::filesystem::path& Path() const { return path_; }

  // The folders that runs whose program is gone left in that temporary folder, removed.
  static void RemoveAbandoned(const std::filesystem::path& temporary);

 private:
  int lock_ = -1;  // the owner's lock, held while the object lives
  sys::InterruptCleanupPath cleanup_;
  std::filesystem::path path_;
};

}  // namespace docx
