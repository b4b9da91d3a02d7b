#include "docx/package/package.h"

#include <zip.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "docx/package/content_types.h"
#include "docx/package/deflated_source.h"
#include "docx/package/package_error.h"
#include "docx/package/parallel_deflate.h"
#include "docx/package/parallel_work.h"
#include "docx/package/zip_file_source.h"
#include "i18n/translation.h"
#include "system/output_file.h"
#include "system/usable_processors.h"

namespace docx {
namespace {

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ArchiveFile = std::unique_ptr<zip_file_t, FileCloser>;

constexpr const char* kRootRelationships = "_rels/.rels";
constexpr const char* kContentTypesPart = "[Content_Types].xml";
constexpr const char* kWordMainPart = "word/document.xml";
constexpr std::string_view kOfficeDocumentTypes[] = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument",
    "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument",
};
// Parts that inflate to this much together are checked on every processor.
constexpr uint64_t kParallelCheckSize = uint64_t{4} << 20;

std::string ZipErrorText(zip_error_t* error) {
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return text;
}

using i18n::Tr;

// A read-only archive over bytes that the caller keeps alive and unchanged.
Archive OpenArchive(const std::string& bytes, const std::string& shownName) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    throw PackageError(Tr("cannot read the template %1: %2", {shownName, ZipErrorText(&error)}));
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    zip_source_free(source);
    throw PackageError(
        Tr("the template %1 is not a Word document: it looks like a ZIP package "
           "but cannot be read (%2)",
           {shownName, ZipErrorText(&error)}));
  }
  zip_error_fini(&error);
  return Archive(archive);
}

// One part inflated, into bytes (or only checked, when bytes is null), never beyond the limit
// nor beyond the size that the archive declares, whatever its deflated stream holds; libzip
// checks its CRC at its end, and the size is checked here.
void InflateEntry(zip_t* archive, uint64_t index, const std::string& name,
                  const std::string& shownName, const PackageLimits& limits, std::string* bytes) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
    throw PackageError(Tr("the template %1 is damaged: %2 cannot be read", {shownName, name}));
  }
  if (stat.size > limits.maxPartSize) {
    throw PackageError(Tr("the template %1 is refused as unsafe: its %2 inflates beyond %3 MiB",
                          {shownName, name, MiB(limits.maxPartSize)}));
  }
  ArchiveFile file(zip_fopen_index(archive, index, 0));
  if (!file) {
    throw PackageError(
        Tr("the template %1 cannot be read: %2: %3", {shownName, name, zip_strerror(archive)}));
  }
  if (bytes != nullptr) bytes->reserve(static_cast<size_t>(stat.size));
  char buffer[1 << 16];
  uint64_t inflated = 0;
  for (;;) {
    const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (zip_error_code_zip(zip_file_get_error(file.get())) == ZIP_ER_CRC) {
        throw PackageError(
            Tr("the template %1 is damaged: its %2 fails its CRC check", {shownName, name}));
      }
      throw PackageError(Tr("the template %1 is damaged: %2: %3",
                            {shownName, name, zip_file_strerror(file.get())}));
    }
    if (got == 0) break;
    inflated += static_cast<uint64_t>(got);
    if (inflated > stat.size) break;
    if (bytes != nullptr) bytes->append(buffer, static_cast<size_t>(got));
  }
  if (inflated != stat.size) {
    throw PackageError(
        Tr("the template %1 is damaged: its %2 does not inflate to the %3 bytes that its "
           "package declares",
           {shownName, name, std::to_string(stat.size)}));
  }
}

std::string ReadEntry(zip_t* archive, uint64_t index, const std::string& name,
                      const std::string& shownName, const PackageLimits& limits) {
  std::string bytes;
  InflateEntry(archive, index, name, shownName, limits, &bytes);
  return bytes;
}

// Every part but the main one inflated once and checked against its CRC and size, as the main
// part was when read: the save copies a part's compressed bytes as they stand, so a damaged one
// is refused here and never written out. Megabytes of them (declared, the parts together:
// pictures) are checked on every processor, each thread through an archive of its own over the
// same bytes.
void CheckOtherParts(const std::string& archiveBytes, zip_uint64_t count, zip_uint64_t mainIndex,
                     uint64_t declared, const std::string& shownName, const PackageLimits& limits) {
  std::vector<zip_uint64_t> others;
  for (zip_uint64_t index = 0; index < count; ++index) {
    if (index != mainIndex) others.push_back(index);
  }
  const unsigned threads = declared >= kParallelCheckSize ? sys::UsableProcessors() : 1;
  std::vector<Archive> readers(threads);
  RunInParallel(others.size(), threads, [&](size_t task, unsigned worker) {
    if (!readers[worker]) readers[worker] = OpenArchive(archiveBytes, shownName);
    zip_t* reader = readers[worker].get();
    InflateEntry(reader, others[task], zip_get_name(reader, others[task], ZIP_FL_ENC_RAW),
                 shownName, limits, nullptr);
  });
}

}  // namespace

DeclaredSizes DeclaredPartSizes(const std::string& archive) {
  try {
    const Archive zip = OpenArchive(archive, {});
    std::vector<std::string> names;
    std::vector<uint64_t> sizes;
    std::string contentTypes;
    const zip_int64_t entries = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
      const auto index = static_cast<uint64_t>(i);
      zip_stat_t stat;
      zip_stat_init(&stat);
      if (zip_stat_index(zip.get(), index, ZIP_FL_ENC_RAW, &stat) != 0 ||
          (stat.valid & ZIP_STAT_SIZE) == 0 || (stat.valid & ZIP_STAT_NAME) == 0) {
        continue;
      }
      names.emplace_back(stat.name);
      sizes.push_back(stat.size);
      if (FoldPartName(stat.name) == FoldPartName(kContentTypesPart)) {
        contentTypes = ReadEntry(zip.get(), index, kContentTypesPart, {}, {});
      }
    }
    const std::vector<std::string> types = DeclaredTypes(std::move(contentTypes), names);
    DeclaredSizes declared;
    for (size_t i = 0; i < names.size(); ++i) {
      (IsWordprocessingType(types[i]) ? declared.text : declared.other) += sizes[i];
    }
    return declared;
  } catch (const PackageError&) {
    return {};
  }
}

Package Package::FromZip(std::string archiveBytes, const std::string& shownName,
                         const PackageLimits& limits) {
  Package package;
  package.shownName_ = shownName;
  package.limits_ = limits;
  package.budget_ = ModelBudget(limits.maxModelSize);
  Archive archive = OpenArchive(archiveBytes, shownName);

  // Readers show one part of each name: a package with two is damaged, whichever they show.
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  std::map<std::string, std::string> spelled;  // folded -> as the package spells it
  uint64_t declared = 0;                       // what the parts inflate to together
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* raw = zip_get_name(archive.get(), index, ZIP_FL_ENC_RAW);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (raw == nullptr || zip_stat_index(archive.get(), index, 0, &stat) != 0) {
      throw PackageError(Tr("the template %1 is damaged: entry %2 of its package cannot be read",
                            {shownName, std::to_string(i + 1)}));
    }
    const std::string folded = FoldPartName(raw);
    if (!package.entries_.emplace(folded, index).second) {
      throw PackageError(
          spelled[folded] == raw
              ? Tr("the template %1 is damaged: its package holds two parts named %2",
                   {shownName, raw})
              : Tr("the template %1 is damaged: its package holds two parts named %2 and %3",
                   {shownName, spelled[folded], raw}));
    }
    spelled[folded] = raw;
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE) {
      throw PackageError(ProtectedTemplate(shownName));
    }
    declared += std::min<uint64_t>((stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0,
                                   limits.maxPartSize + 1);
  }
  if (declared > limits.maxPackageSize) {
    throw PackageError(
        Tr("the template %1 is refused as unsafe: its parts inflate beyond %2 MiB together",
           {shownName, MiB(limits.maxPackageSize)}));
  }

  // The main part is the one the package relationship names; a package without that
  // relationship is read as Word names its main part.
  package.mainPart_ = kWordMainPart;
  if (package.entries_.count(kRootRelationships) != 0) {
    const std::string rels = ReadEntry(archive.get(), package.entries_.at(kRootRelationships),
                                       kRootRelationships, shownName, limits);
    for (const Relationship& r :
         ParseRelationships(rels, "", kRootRelationships, shownName, package.budget_)) {
      const bool main = r.type == kOfficeDocumentTypes[0] || r.type == kOfficeDocumentTypes[1];
      if (main && !r.external && !r.target.empty()) {
        package.mainPart_ = r.target;
        break;
      }
    }
  }
  const auto main = package.entries_.find(FoldPartName(package.mainPart_));
  if (main == package.entries_.end()) {
    throw PackageError(Tr("the template %1 is not a Word document: its package has no %2",
                          {shownName, package.mainPart_}));
  }
  package.mainPart_ = spelled.at(main->first);
  package.documentXml_ =
      ReadEntry(archive.get(), main->second, package.mainPart_, shownName, limits);
  const auto rels = package.entries_.find(FoldPartName(RelationshipsPartOf(package.mainPart_)));
  if (rels != package.entries_.end()) {
    const std::string& relsName = spelled.at(rels->first);
    package.relationships_ =
        ParseRelationships(ReadEntry(archive.get(), rels->second, relsName, shownName, limits),
                           FolderOf(package.mainPart_), relsName, shownName, package.budget_);
  }
  CheckOtherParts(archiveBytes, static_cast<zip_uint64_t>(count), main->second, declared, shownName,
                  limits);
  archive.reset();
  package.archive_ = std::move(archiveBytes);
  return package;
}

bool Package::HasPart(const std::string& name) const {
  return entries_.count(FoldPartName(name)) != 0;
}

std::string Package::ReadPart(const std::string& name) const {
  const auto found = entries_.find(FoldPartName(name));
  if (found == entries_.end()) {
    throw PackageError(Tr("the template %1 is damaged: its package has no %2", {shownName_, name}));
  }
  Archive archive = OpenArchive(archive_, shownName_);
  return ReadEntry(archive.get(), found->second, name, shownName_, limits_);
}

namespace {

// Writes into file (which it takes over) a new package of the template's entries in archive,
// the parts named in changedParts with the bytes given, those in droppedParts left out; its
// failures raised as fail makes them.
void WriteArchive(const std::string& archive, const std::string& shownName, zip_source_t* file,
                  const std::map<std::string, PartPieces>& changedParts,
                  const std::set<std::string>& droppedParts,
                  const std::function<PackageError(const std::string&)>& fail) {
  std::map<std::string, PartPieces> changed;
  for (const auto& [name, bytes] : changedParts) changed.emplace(FoldPartName(name), bytes);
  std::set<std::string> dropped;
  for (const std::string& name : droppedParts) dropped.insert(FoldPartName(name));
  const DeflateSettings deflate;
  // libzip reads the template's bytes, never writes them.
  Archive source = OpenArchive(archive, shownName);
  // The large changed parts, deflated on every processor before libzip writes them; they
  // live until the archive is closed or discarded.
  std::vector<std::unique_ptr<DeflatedPart>> deflated;
  zip_error_t error;
  zip_error_init(&error);
  zip_t* created = zip_open_from_source(file, ZIP_TRUNCATE, &error);
  if (created == nullptr) {
    zip_source_free(file);
    throw fail(ZipErrorText(&error));
  }
  zip_error_fini(&error);
  Archive target(created);

  const zip_int64_t count = zip_get_num_entries(source.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* name = zip_get_name(source.get(), index, ZIP_FL_ENC_RAW);
    if (name == nullptr) throw fail(zip_strerror(source.get()));
    if (dropped.count(FoldPartName(name)) != 0) continue;
    const auto part = changed.find(FoldPartName(name));
    const bool large = part != changed.end() && SizeOf(part->second) >= deflate.threshold;
    zip_source_t* data = nullptr;
    if (part == changed.end()) {
      data = zip_source_zip(target.get(), source.get(), index, 0, 0, -1);
    } else if (large) {
      try {
        deflated.push_back(std::make_unique<DeflatedPart>(DeflateInBlocks(part->second, deflate)));
      } catch (const std::runtime_error& failure) {
        throw fail(failure.what());
      }
      data = DeflatedSourceOf(target.get(), *deflated.back());
    } else {
      std::vector<zip_buffer_fragment_t> fragments;
      for (const std::string_view piece : part->second) {
        // libzip 1.7 misplaces the fragments that follow an empty one.
        if (piece.empty()) continue;
        fragments.push_back(
            {reinterpret_cast<zip_uint8_t*>(const_cast<char*>(piece.data())), piece.size()});
      }
      data = zip_source_buffer_fragment(target.get(), fragments.data(), fragments.size(), 0);
    }
    if (data == nullptr) throw fail(zip_strerror(target.get()));
    const zip_int64_t added = zip_file_add(target.get(), name, data, 0);
    if (added < 0) {
      zip_source_free(data);
      throw fail(zip_strerror(target.get()));
    }
    if (part != changed.end() && !large) {
      zip_set_file_compression(target.get(), static_cast<zip_uint64_t>(added), ZIP_CM_DEFLATE, 0);
    }
  }
  if (zip_close(target.get()) != 0) throw fail(zip_strerror(target.get()));
  target.release();
}

}  // namespace

void Package::Write(const std::string& path, bool force,
                    const std::map<std::string, PartPieces>& changedParts,
                    const std::set<std::string>& droppedParts) const {
  // A new archive in the temporary file.
  sys::WriteFileWhole(path, force, [&](const std::string& temporaryPath) {
    const auto fail = [&](const std::string& what) {
      return PackageError(sys::CannotWriteOutput(path, what));
    };
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* file = ZipFileSource(temporaryPath, &error);
    if (file == nullptr) throw fail(ZipErrorText(&error));
    zip_error_fini(&error);
    WriteArchive(archive_, shownName_, file, changedParts, droppedParts, fail);
  });
}

std::string Package::ZipBytes(const std::map<std::string, PartPieces>& changedParts) const {
  const auto fail = [&](const std::string& what) {
    return PackageError(Tr("cannot make a copy of %1: %2", {shownName_, what}));
  };
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (buffer == nullptr) throw fail(ZipErrorText(&error));
  zip_error_fini(&error);
  // Kept past the archive's close, which writes into it, to be read back.
  zip_source_keep(buffer);
  const std::unique_ptr<zip_source_t, decltype(&zip_source_free)> kept(buffer, &zip_source_free);
  WriteArchive(archive_, shownName_, buffer, changedParts, {}, fail);
  std::string bytes;
  if (zip_source_open(buffer) != 0) throw fail(zip_error_strerror(zip_source_error(buffer)));
  char block[1 << 16];
  for (;;) {
    const zip_int64_t got = zip_source_read(buffer, block, sizeof block);
    if (got < 0) {
      zip_source_close(buffer);
      throw fail(zip_error_strerror(zip_source_error(buffer)));
    }
    if (got == 0) break;
    bytes.append(block, static_cast<size_t>(got));
  }
  zip_source_close(buffer);
  return bytes;
}

}  // namespace docx
