// The LibreOffice profile that every run starts from: the one a run made at LibreOffice's first
// start (its configuration, the graphics self-test it runs once), kept in the programs' cache
// folder and copied into each run's private folder, so that no run but the first pays that
// start. It is checked before each use, file by file against the list made when it was kept,
// and made again when it is damaged or another LibreOffice is installed. Deleting it is always
// safe.
#pragma once

#include <filesystem>
#include <string>

namespace docx {

class KeptProfile {
 public:
  // The profile kept in cacheFolder (see ConversionCache::UserFolder; none kept when empty) for
  // the LibreOffice of soffice.
  KeptProfile(std::string cacheFolder, std::string soffice);

  // Copies the kept profile into the empty folder profile; false when none is kept or it fails
  // its check (a damaged one is removed, with a note on standard error), and the run then
  // makes its own.
  bool CopyInto(const std::filesystem::path& profile);
  // Keeps the profile that a run has made at profile, when none is kept; a cache that cannot be
  // written is passed over with a note.
  void Keep(const std::filesystem::path& profile);

  // Where it is kept.
  std::filesystem::path Folder() const;

 private:
  std::string cacheFolder_;
  std::string soffice_;
};

}  // namespace docx
