/*
 * Keeps and finds converted legacy templates on POSIX. Each entry is a file <key>.conversion
 * holding a header line, the key on a line of its own and then the converted zip. The key hashes
 * LibreOffice's version together with the template bytes. The version is read from the
 * office-version file when that file's identity line matches InstallationOf, else asked from
 * soffice and written back. Usable decides once, lazily, whether the folder may be used, and Key,
 * Find and Store each ask it first. Reads go through ReadOwnFile and writes through
 * WritePrivateFile. Store then prunes by modification time, which a successful read refreshes.
 */
#include <errno.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

#include "docx/office/conversion_cache.h"
#include "docx/office/office_conversion.h"
#include "docx/package/package.h"
#include "docx/package/package_error.h"
#include "i18n/translation.h"
#include "system/output_file.h"
#include "text/file_name.h"

namespace docx {
namespace {

namespace fs = std::filesystem;
using i18n::Tr;

// What every entry begins with, before its key and the converted package.
constexpr std::string_view kEntryHeader = "fillprograms conversion 1\n";
// Prune tells entries apart by this suffix. The version file lacks it and does not start with a
// dot, so it is never pruned.
constexpr std::string_view kEntrySuffix = ".conversion";
constexpr const char* kVersionFile = "office-version";

// A note on standard error, under the program's name.
void Note(const std::string& text) {
  // program_invocation_short_name is the glibc name of the running program, declared in errno.h.
  std::cerr << program_invocation_short_name << ": " << Tr("note: %1", {text}) << "\n";
}

std::string Sha256Hex(std::initializer_list<std::string_view> pieces) {
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                        &EVP_MD_CTX_free);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // Each step runs only while done is still true, so the first failure skips the rest and ends in
  // the throw below.
  bool done = context != nullptr && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
  for (std::string_view piece : pieces) {
    // Each piece with its length, so that no two lists of pieces hash alike.
    const std::string size = std::to_string(piece.size()) + ":";
    // The prefix sets {"ab","c"}, hashed as "2:ab1:c", apart from {"a","bc"}, hashed as "1:a2:bc".
    done = done && EVP_DigestUpdate(context.get(), size.data(), size.size()) == 1 &&
           EVP_DigestUpdate(context.get(), piece.data(), piece.size()) == 1;
  }
  done = done && EVP_DigestFinal_ex(context.get(), digest, &length) == 1;
  if (!done) throw PackageError(Tr("cannot compute the SHA-256 of the template"));
  static const char* hex = "0123456789abcdef";
  std::string text;
  // SHA-256 gives 32 bytes, so the key is 64 lower-case hex characters, usable as a file name.
  for (unsigned int i = 0; i < length; ++i) {
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 15];
  }
  return text;
}

// The file's bytes through a descriptor that follows no link; nullopt when it cannot be read.
// why says what is wrong with a file that is there.
std::optional<std::string> ReadOwnFile(const std::string& path, std::string& why) {
  // O_NOFOLLOW makes a link at the last component fail with ELOOP. O_NONBLOCK keeps the open of a
  // FIFO at the path from waiting; fstat then refuses it as not a file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // A missing file leaves why empty, which callers read as nothing kept rather than as a fault.
    if (errno != ENOENT) why = errno == ELOOP ? Tr("it is a link") : std::strerror(errno);
    return std::nullopt;
  }
  struct stat info {};
  std::optional<std::string> bytes;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    why = Tr("it is not a file");
  } else if (info.st_uid != ::geteuid()) {
    why = Tr("it belongs to another user");
  } else if (static_cast<uint64_t>(info.st_size) > PackageLimits{}.maxTemplateSize) {
    why = Tr("it is too large");
  } else {
    std::string read(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    // Short reads are continued and interruptions retried. End of file or an error stops early,
    // and the file is then reported as unreadable.
    while (done < read.size()) {
      const ssize_t got = ::read(fd, read.data() + done, read.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    if (done == read.size()) {
      bytes = std::move(read);
      ::futimens(fd, nullptr);  // a use: the entry is recent again
    } else {
      why = Tr("it cannot be read");
    }
  }
  ::close(fd);
  return bytes;
}

// Writes the bytes whole (a temporary file beside it, then renamed over), readable by the
// user alone.
void WritePrivateFile(const std::string& path, std::string_view bytes) {
  const std::string shownPath = text::ShownFileName(path);
  sys::WriteFileWhole(path, shownPath, true, [&](const std::string& temporary) {
    sys::WriteBytesTo(temporary, bytes, shownPath);
    // The mode is set on the temporary file before it is renamed, so the entry never appears with
    // wider permissions.
    if (::chmod(temporary.c_str(), 0600) != 0) {
      throw sys::OutputError(sys::CannotWriteOutput(shownPath, std::strerror(errno)));
    }
  });
}

// Makes the folder and any missing folder above it, each 0700; the errno value, or 0.
int MakeFolders(const fs::path& folder) {
  fs::path made;
  // The parts start with the root: for /home/u/.cache/fillprograms, mkdir is tried on /, /home,
  // /home/u, and so on. Folders that exist give EEXIST and keep their modes; only those made here
  // get 0700.
  for (const fs::path& part : folder) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

}  // namespace

std::string ConversionCache::InstallationOf(const std::string& soffice) {
  std::error_code error;
  // When the path cannot be resolved, the identity is the path as given, and the error skips the
  // stat fields below.
  const fs::path program = fs::canonical(soffice, error);
  std::string identity = error ? soffice : program.string();
  for (const fs::path& file : {program, program.parent_path() / "versionrc"}) {
    struct stat info {};
    if (error || ::stat(file.c_str(), &info) != 0) continue;
    // Device, inode, size and modification time of soffice and of versionrc. A changed file
    // changes the identity, so the version is asked again; a missing versionrc adds nothing.
    identity += "|" + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" +
                std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
                std::to_string(info.st_mtim.tv_nsec);
  }
  return identity;
}

std::string ConversionCache::Digest(std::string_view bytes) {
  return Sha256Hex({bytes});
}

std::string ConversionCache::UserFolder() {
  // A relative XDG_CACHE_HOME is not used, as the base directory rules say.
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  // HOME must be absolute too; otherwise the cache is not used.
  if (xdg != nullptr && xdg[0] == '/') return (fs::path(xdg) / "fillprograms").string();
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    return (fs::path(home) / ".cache" / "fillprograms").string();
  }
  return {};
}

ConversionCache::ConversionCache(std::string folder, CacheBounds bounds)
    : folder_(std::move(folder)), bounds_(bounds) {}

bool ConversionCache::Usable() {
  if (usable_) return *usable_;
  // The answer is stored as false before any refusal, so each reason is noted at most once and
  // later calls only return the stored answer.
  usable_ = false;
  // No folder at all refuses without a note.
  if (folder_.empty()) return false;
  const auto refuse = [&](const std::string& why) {
    Note(Tr("the conversion cache %1 is not used: %2", {text::ShownFileName(folder_), why}));
    return false;
  };
  if (const int failure = MakeFolders(folder_); failure != 0) {
    return refuse(std::strerror(failure));
  }
  struct stat info {};
  // lstat after MakeFolders sees a link at the folder's own name as a link, not as the folder it
  // leads to.
  if (::lstat(folder_.c_str(), &info) != 0) return refuse(std::strerror(errno));
  if (!S_ISDIR(info.st_mode)) return refuse(Tr("it is a link or a file, not a folder"));
  if (info.st_uid != ::geteuid()) return refuse(Tr("it belongs to another user"));
  // The user's own folder, opened to others: closed again before anything is kept in it.
  if ((info.st_mode & 077) != 0 && ::chmod(folder_.c_str(), 0700) != 0) {
    return refuse(std::strerror(errno));
  }
  usable_ = true;
  return true;
}

std::string ConversionCache::EntryPath(const std::string& key) const {
  return (fs::path(folder_) / (key + std::string(kEntrySuffix))).string();
}

std::string ConversionCache::KeyFor(std::string_view templateBytes,
                                    std::string_view officeVersion) {
  // The version comes first, then the template, each with its length (see Sha256Hex).
  return Sha256Hex({officeVersion, templateBytes});
}

std::string ConversionCache::OfficeVersion(const std::string& soffice) {
  // Kept as the installation's identity on one line, its version on the next.
  const std::string identity = InstallationOf(soffice);
  const std::string path = (fs::path(folder_) / kVersionFile).string();
  std::string why;
  if (const std::optional<std::string> kept = ReadOwnFile(path, why)) {
    // The kept text must be identity, newline, a non-empty version, newline. For "ID\n7.6\n" (7
    // bytes, end 2), substr(3, 3) gives "7.6".
    const size_t end = kept->find('\n');
    if (end != std::string::npos && kept->substr(0, end) == identity && kept->size() > end + 2 &&
        kept->back() == '\n') {
      return kept->substr(end + 1, kept->size() - end - 2);
    }
  }
  // A missing or stale file asks soffice, waiting at most 30 seconds. An empty answer gives an
  // empty key, so nothing is found or kept on this run.
  const std::string version = OfficeVersionText(soffice, std::chrono::seconds(30));
  if (version.empty()) return {};
  try {
    // A failed write is not noted; the version is still used for this run.
    WritePrivateFile(path, identity + "\n" + version + "\n");
  } catch (const sys::OutputError&) {
    // Asked again next time.
  }
  return version;
}

std::string ConversionCache::Key(std::string_view templateBytes, const std::string& soffice) {
  if (!Usable()) return {};
  const std::string version = OfficeVersion(soffice);
  // An empty key is what Find and Store take to mean that the cache is not used.
  return version.empty() ? std::string() : KeyFor(templateBytes, version);
}

std::optional<Package> ConversionCache::Find(const std::string& key, const std::string& shownName,
                                             const PackageLimits& limits) {
  if (key.empty() || !Usable()) return std::nullopt;
  const std::string path = EntryPath(key);
  std::string why;
  std::optional<std::string> entry = ReadOwnFile(path, why);
  if (entry) {
    // The header carries the key, so a file under another key's name is refused; "PK" is where a
    // zip file starts.
    const std::string header = std::string(kEntryHeader) + key + "\n";
    if (!entry->starts_with(header) ||
        !std::string_view(*entry).substr(header.size()).starts_with("PK")) {
      why = Tr("it is not a conversion of this template");
    } else {
      entry->erase(0, header.size());
      try {
        // FromZip checks the package. Its refusal becomes the reason the entry is removed below,
        // and a success has already refreshed the entry's time.
        return Package::FromZip(std::move(*entry), shownName, limits);
      } catch (const PackageError& e) {
        why = e.what();
      }
    }
  }
  // why is empty only when no entry file exists.
  if (why.empty()) return std::nullopt;  // none kept
  std::error_code ignored;
  // The faulty entry is removed, so the coming conversion can be kept in its place.
  fs::remove(path, ignored);
  Note(Tr("the kept conversion %1 is discarded and the template converted again: %2",
          {text::ShownFileName(path), why}));
  return std::nullopt;
}

void ConversionCache::Store(const std::string& key, std::string_view converted) {
  if (key.empty() || !Usable()) return;
  std::string entry = std::string(kEntryHeader) + key + "\n";
  entry.append(converted);
  try {
    WritePrivateFile(EntryPath(key), entry);
  } catch (const sys::OutputError& e) {
    Note(Tr("the conversion is not kept in the cache: %1", {e.what()}));
    return;
  }
  // Pruning runs only after a write that succeeded.
  Prune();
}

void ConversionCache::Prune() {
  struct Kept {
    fs::file_time_type time;
    uint64_t size;
    fs::path path;
  };
  std::vector<Kept> entries;
  std::error_code error;
  const auto now = fs::file_time_type::clock::now();
  // A folder that cannot be read gives an empty range, so nothing is removed.
  for (const fs::directory_entry& item : fs::directory_iterator(folder_, error)) {
    const std::string name = item.path().filename().string();
    std::error_code ignored;
    // is_regular_file follows links, so the is_symlink test is what leaves out links to files.
    if (!item.is_regular_file(ignored) || item.is_symlink(ignored)) continue;
    const fs::file_time_type time = item.last_write_time(ignored);
    if (name.ends_with(kEntrySuffix)) {
      entries.push_back({time, item.file_size(ignored), item.path()});
    } else if (name.starts_with(".") && now - time > std::chrono::hours(24)) {
      fs::remove(item.path(), ignored);  // the temporary file of a run that was killed
    }
  }
  // Newest first, by modification time, which reads refresh.
  std::sort(entries.begin(), entries.end(),
            [](const Kept& a, const Kept& b) { return a.time > b.time; });
  uint64_t total = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    // total counts removed entries too, so past the byte bound every older entry goes. Example:
    // 200, 40 and 30 MiB against 256 MiB give 200, 240 and 270, and the third is removed.
    total += entries[i].size;
    // The newest entry stays whatever its size.
    if (i > 0 && (i >= bounds_.maxEntries || total > bounds_.maxBytes)) {
      std::error_code ignored;
      fs::remove(entries[i].path, ignored);
    }
  }
}

}  // namespace docx
