// Legacy templates converted once: each conversion is kept in the user's cache folder, keyed by
// the SHA-256 of the template's bytes and LibreOffice's version, so that a changed template or
// another LibreOffice converts anew. Deleting the folder is always safe: what it held is
// converted again when next needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "docx/package/package.h"

namespace docx {

// How much the cache keeps: the most recent conversions up to either bound, the oldest removed
// first.
struct CacheBounds {
  size_t maxEntries = 64;
  uint64_t maxBytes = uint64_t{256} << 20;
};

class ConversionCache {
 public:
  // $XDG_CACHE_HOME/fillprograms (an absolute XDG_CACHE_HOME), else ~/.cache/fillprograms;
  // empty when neither HOME nor XDG_CACHE_HOME names a folder.
  static std::string UserFolder();

  // The folder is made (0700, as are missing folders above it) when first needed; a folder
  // that is a link, is not a folder or belongs to another user is not used, with a note on
  // standard error, and every conversion is then made anew.
  explicit ConversionCache(std::string folder, CacheBounds bounds = {});

  // The key of the template's conversion by that soffice (hex); empty when the cache is not
  // used. LibreOffice's version is asked once for each installation and kept beside the
  // entries.
  std::string Key(std::string_view templateBytes, const std::string& soffice);
  // The key of the template's conversion by LibreOffice of that version.
  static std::string KeyFor(std::string_view templateBytes, std::string_view officeVersion);

  // The kept conversion opened as the template's package (see Package::FromZip, which checks
  // it once: shownName names it in messages), when there is one and it opens; a damaged or
  // foreign entry is removed, with a note on standard error. A hit counts as a recent use.
  std::optional<Package> Find(const std::string& key, const std::string& shownName,
                              const PackageLimits& limits = {});
  // Keeps a conversion (a file of its own, 0600, written whole), then removes the oldest
  // entries beyond the bounds. A cache that cannot be written is passed over with a note.
  void Store(const std::string& key, std::string_view converted);

  // Where an entry of that key is kept.
  std::string EntryPath(const std::string& key) const;

  // Whether the folder can be used (made when first needed, see the constructor); the reason
  // why not is noted once.
  bool Usable();
  // What identifies one installation of LibreOffice without starting it: its soffice as the
  // links lead to it, and the version file beside it.
  static std::string InstallationOf(const std::string& soffice);
  // The SHA-256 of the bytes, in hex.
  static std::string Digest(std::string_view bytes);

 private:
  std::string OfficeVersion(const std::string& soffice);
  void Prune();

  std::string folder_;
  CacheBounds bounds_;
  std::optional<bool> usable_;
};

}  // namespace docx
