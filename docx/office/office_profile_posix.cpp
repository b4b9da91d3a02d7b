#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "docx/office/conversion_cache.h"
#include "docx/office/office_profile.h"
#include "i18n/translation.h"
#include "system/interruption.h"

namespace docx {
namespace {

namespace fs = std::filesystem;
using i18n::Tr;

// The kept profile's folder in the cache, and the list of its files beside the profile.
constexpr const char* kFolder = "office-profile";
constexpr const char* kProfile = "profile";
constexpr const char* kList = "files";
constexpr std::string_view kListHeader = "fillprograms office profile 1\n";
// What LibreOffice writes into every profile it makes.
constexpr std::string_view kConfiguration = "user/registrymodifications.xcu";

void Note(const std::string& text) {
  std::cerr << program_invocation_short_name << ": " << Tr("note: %1", {text}) << "\n";
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One file of the profile: its path inside it, its size and its SHA-256.
struct Listed {
  std::string path;
  uint64_t size = 0;
  std::string digest;
};

// The files of a profile that a run has left, listed; the lock of a running office is no part
// of it. False when it holds anything but folders and files.
bool ListProfile(const fs::path& profile, std::vector<Listed>& files) {
  std::error_code error;
  for (fs::recursive_directory_iterator it(profile, error), end; it != end; it.increment(error)) {
    if (error) return false;
    const fs::file_status status = it->symlink_status(error);
    if (error) return false;
    if (fs::is_directory(status)) continue;
    if (!fs::is_regular_file(status)) return false;
    const std::string relative = fs::relative(it->path(), profile).string();
    if (it->path().filename() == ".lock" || relative.find('\n') != std::string::npos) continue;
    const std::string bytes = ReadWhole(it->path());
    files.push_back({relative, bytes.size(), ConversionCache::Digest(bytes)});
  }
  return !error;
}

}  // namespace

KeptProfile::KeptProfile(std::string cacheFolder, std::string soffice)
    : cacheFolder_(std::move(cacheFolder)), soffice_(std::move(soffice)) {}

fs::path KeptProfile::Folder() const {
  return cacheFolder_.empty() ? fs::path() : fs::path(cacheFolder_) / kFolder;
}

bool KeptProfile::CopyInto(const fs::path& profile) {
  if (cacheFolder_.empty()) return false;
  ConversionCache cache(cacheFolder_);
  if (!cache.Usable()) return false;
  const fs::path kept = Folder();
  std::error_code error;
  if (!fs::exists(fs::symlink_status(kept, error))) return false;  // none kept yet
  // Each listed file is checked as it is copied: a link, a size or a digest that differs, or
  // a list of another LibreOffice, and the whole profile is made again.
  std::string why;
  const std::string list = ReadWhole(kept / kList);
  std::istringstream lines(list);
  std::string line;
  const std::string installation = ConversionCache::InstallationOf(soffice_);
  if (!list.starts_with(kListHeader)) {
    why = Tr("its list of files is missing or damaged");
  } else {
    std::getline(lines, line);  // the header
    std::getline(lines, line);
    if (line != installation) why = Tr("it was made by another LibreOffice");
  }
  while (why.empty() && std::getline(lines, line)) {
    // size digest path
    std::istringstream fields(line);
    Listed file;
    fields >> file.size >> file.digest;
    fields.get();
    std::getline(fields, file.path);
    const fs::path source = kept / kProfile / file.path;
    const fs::path target = profile / file.path;
    struct stat info {};
    if (file.path.empty() || fs::path(file.path).is_absolute() ||
        file.path.find("..") != std::string::npos) {
      why = Tr("its list of files is missing or damaged");
    } else if (::lstat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
               info.st_uid != ::geteuid()) {
      why = Tr("%1 is missing or not a file of yours", {file.path});
    } else {
      const std::string bytes = ReadWhole(source);
      if (bytes.size() != file.size || ConversionCache::Digest(bytes) != file.digest) {
        why = Tr("%1 has changed", {file.path});
      } else {
        fs::create_directories(target.parent_path(), error);
        std::ofstream out(target, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (error || !out) why = Tr("%1 cannot be copied", {file.path});
      }
    }
  }
  if (why.empty()) return true;
  // What was copied goes: the run starts from a new profile, which is then kept instead.
  for (const fs::directory_entry& item : fs::directory_iterator(profile, error)) {
    fs::remove_all(item.path(), error);
  }
  fs::remove_all(kept, error);
  Note(Tr("the kept LibreOffice profile %1 is made again: %2", {kept.string(), why}));
  return false;
}

void KeptProfile::Keep(const fs::path& profile) {
  if (cacheFolder_.empty()) return;
  ConversionCache cache(cacheFolder_);
  if (!cache.Usable()) return;
  const fs::path kept = Folder();
  std::error_code error;
  if (fs::exists(fs::symlink_status(kept, error))) return;
  std::vector<Listed> files;
  if (!ListProfile(profile, files)) return;
  // A profile that LibreOffice did not make (a run that wrote no configuration) is not kept.
  if (std::none_of(files.begin(), files.end(),
                   [](const Listed& file) { return file.path == kConfiguration; })) {
    return;
  }
  // What a killed run left while it kept one goes after a day.
  for (const fs::directory_entry& item : fs::directory_iterator(cacheFolder_, error)) {
    std::error_code ignored;
    if (item.path().filename().string().starts_with(std::string(kFolder) + ".new-") &&
        !item.is_symlink(ignored) &&
        fs::file_time_type::clock::now() - item.last_write_time(ignored) > std::chrono::hours(24)) {
      fs::remove_all(item.path(), ignored);
    }
  }
  // Made beside its place, then renamed into it: a run that finds it finds it whole; of two
  // runs that keep one at once, the first rename wins. An interrupted run removes it.
  std::optional<sys::InterruptCleanupPath> made;
  try {
    made.emplace([&] {
      std::string path = (fs::path(cacheFolder_) / (std::string(kFolder) + ".new-XXXXXX")).string();
      if (::mkdtemp(path.data()) == nullptr) throw std::runtime_error(std::strerror(errno));
      return path;
    });
  } catch (const std::runtime_error& e) {
    Note(Tr("the LibreOffice profile is not kept in the cache: %1", {e.what()}));
    return;
  }
  const fs::path folder = made->Path();
  std::string list = std::string(kListHeader) + ConversionCache::InstallationOf(soffice_) + "\n";
  fs::copy(profile, folder / kProfile, fs::copy_options::recursive, error);
  for (const Listed& file : files) {
    list += std::to_string(file.size) + " " + file.digest + " " + file.path + "\n";
  }
  if (!error) {
    std::ofstream out(folder / kList, std::ios::binary);
    out << list;
    out.close();
    if (!out) error = std::make_error_code(std::errc::io_error);
  }
  if (!error && ::rename(folder.c_str(), kept.c_str()) == 0) return;
  const std::string why = error ? error.message() : std::strerror(errno);
  fs::remove_all(folder, error);
  // Another run kept its own first: nothing to say.
  if (!fs::exists(fs::symlink_status(kept, error))) {
    Note(Tr("the LibreOffice profile is not kept in the cache: %1", {why}));
  }
}

}  // namespace docx
