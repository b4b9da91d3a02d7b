#include "docx/package/package.h"

#include <zip.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "docx/package/content_types.h"
#include "docx/package/copied_source.h"
#include "docx/package/deflated_source.h"
#include "docx/package/package_error.h"
#include "docx/package/parallel_deflate.h"
#include "docx/package/part_check.h"
#include "docx/package/zip_file_source.h"
#include "i18n/translation.h"
#include "system/output_file.h"
#include "text/code_page.h"
#include "text/file_name.h"

namespace docx {
namespace {

using Archive = std::unique_ptr<zip_t, void (*)(zip_t*)>;

constexpr const char* kRootRelationships = "_rels/.rels";
constexpr const char* kContentTypesPart = "[Content_Types].xml";
constexpr const char* kWordMainPart = "word/document.xml";
constexpr std::string_view kOfficeDocumentTypes[] = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument",
    "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument",
};

std::atomic<uint64_t> archivesOpened{0};

std::string ZipErrorText(zip_error_t* error) {
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return text;
}

using i18n::Tr;

// A read-only archive over bytes that the caller keeps alive and unchanged; libzip reads its
// directory (and converts every entry's date) here.
zip_t* OpenArchive(const std::string& bytes, const std::string& shownName) {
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
  ++archivesOpened;
  return archive;
}

std::string ReadEntry(zip_t* archive, uint64_t index, const std::string& name,
                      const std::string& shownName, const PackageLimits& limits) {
  std::string bytes;
  InflateEntry(archive, index, name, shownName, limits, &bytes);
  return bytes;
}

}  // namespace

void Package::ArchiveCloser::operator()(zip* archive) const {
  zip_discard(archive);
}

Package::Package(Package&&) noexcept = default;
Package& Package::operator=(Package&&) noexcept = default;
Package::~Package() = default;

uint64_t Package::ArchivesOpened() {
  return archivesOpened;
}

DeclaredSizes DeclaredPartSizes(const std::string& archive) {
  try {
    const Archive zip(OpenArchive(archive, {}), zip_discard);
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
  package.bytes_ = std::make_unique<std::string>(std::move(archiveBytes));
  package.archive_.reset(OpenArchive(*package.bytes_, shownName));
  zip_t* archive = package.archive_.get();
  // As the package spells the name of a part.
  const auto spelled = [archive](uint64_t index) -> std::string {
    const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    return raw != nullptr ? raw : "";
  };

  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (static_cast<uint64_t>(count) > limits.maxParts) {
    throw PackageError(
        Tr("the template %1 is refused as unsafe: its package holds %2 parts, more than the "
           "%3 that a template may hold",
           {shownName, std::to_string(count), std::to_string(limits.maxParts)}));
  }
  // Readers show one part of each name: a package with two is damaged, whichever they show.
  uint64_t declared = 0;    // what the parts inflate to together
  uint64_t compressed = 0;  // what the save copies of them
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (raw == nullptr || zip_stat_index(archive, index, 0, &stat) != 0) {
      throw PackageError(Tr("the template %1 is damaged: entry %2 of its package cannot be read",
                            {shownName, std::to_string(i + 1)}));
    }
    const auto [entry, added] = package.entries_.emplace(FoldPartName(raw), index);
    if (!added) {
      const std::string first = spelled(entry->second);
      throw PackageError(
          first == raw
              ? Tr("the template %1 is damaged: its package holds two parts named %2",
                   {shownName, text::ShownUtf8(raw)})
              : Tr("the template %1 is damaged: its package holds two parts named %2 and %3",
                   {shownName, text::ShownUtf8(first), text::ShownUtf8(raw)}));
    }
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE) {
      throw PackageError(ProtectedTemplate(shownName));
    }
    declared += std::min<uint64_t>((stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0,
                                   limits.maxPartSize + 1);
    compressed += std::min<uint64_t>((stat.valid & ZIP_STAT_COMP_SIZE) != 0 ? stat.comp_size : 0,
                                     package.bytes_->size() + 1);
  }
  // Parts side by side hold fewer bytes together than the package; parts that overlap would
  // have the save copy the same bytes again for each of them.
  if (compressed > package.bytes_->size()) {
    throw PackageError(
        Tr("the template %1 is damaged: its parts declare more compressed bytes together than "
           "its package holds",
           {shownName}));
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
    const std::string rels = ReadEntry(archive, package.entries_.at(kRootRelationships),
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
                          {shownName, text::ShownUtf8(package.mainPart_)}));
  }
  package.mainPart_ = spelled(main->second);
  package.documentXml_ = ReadEntry(archive, main->second, package.mainPart_, shownName, limits);
  const auto rels = package.entries_.find(FoldPartName(RelationshipsPartOf(package.mainPart_)));
  if (rels != package.entries_.end()) {
    const std::string relsName = spelled(rels->second);
    package.relationships_ =
        ParseRelationships(ReadEntry(archive, rels->second, relsName, shownName, limits),
                           FolderOf(package.mainPart_), relsName, shownName, package.budget_);
  }
  // Every part but the main one inflated once and checked as the main part was when read: the
  // save copies a part's compressed bytes as they stand, so a damaged one is refused here and
  // never written out.
  std::vector<uint64_t> others;
  others.reserve(static_cast<size_t>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    if (static_cast<uint64_t>(i) != main->second) others.push_back(static_cast<uint64_t>(i));
  }
  CheckParts(archive, others, declared, shownName, limits);
  return package;
}

bool Package::HasPart(const std::string& name) const {
  return entries_.count(FoldPartName(name)) != 0;
}

std::string Package::ReadPart(const std::string& name) const {
  const auto found = entries_.find(FoldPartName(name));
  if (found == entries_.end()) {
    throw PackageError(Tr("the template %1 is damaged: its package has no %2",
                          {shownName_, text::ShownUtf8(name)}));
  }
  return ReadEntry(archive_.get(), found->second, name, shownName_, limits_);
}

namespace {

// Writes into file (which it takes over) a new package of the entries of source, the parts
// named in changedParts with the bytes given, those in droppedParts left out; its failures
// raised as fail makes them. libzip reads the template's bytes, never writes them.
void WriteArchive(zip_t* source, zip_source_t* file,
                  const std::map<std::string, PartPieces>& changedParts,
                  const std::set<std::string>& droppedParts,
                  const std::function<PackageError(const std::string&)>& fail) {
  std::map<std::string, PartPieces> changed;
  for (const auto& [name, bytes] : changedParts) changed.emplace(FoldPartName(name), bytes);
  std::set<std::string> dropped;
  for (const std::string& name : droppedParts) dropped.insert(FoldPartName(name));
  const DeflateSettings deflate;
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
  Archive target(created, zip_discard);

  const zip_int64_t count = zip_get_num_entries(source, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* name = zip_get_name(source, index, ZIP_FL_ENC_RAW);
    if (name == nullptr) throw fail(zip_strerror(source));
    if (dropped.count(FoldPartName(name)) != 0) continue;
    const auto part = changed.find(FoldPartName(name));
    const bool large = part != changed.end() && SizeOf(part->second) >= deflate.threshold;
    zip_source_t* data = nullptr;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (part == changed.end()) {
      // The whole entry, compressed: libzip copies its bytes without inflating them.
      if (zip_stat_index(source, index, 0, &stat) != 0) throw fail(zip_strerror(source));
      data = CopiedEntrySource(target.get(), source, index);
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
    // An unchanged entry keeps its method (libzip would deflate a stored one anew); a small
    // changed one is deflated by libzip.
    const zip_int32_t method = part == changed.end() ? stat.comp_method
                               : large               ? ZIP_CM_DEFAULT
                                                     : ZIP_CM_DEFLATE;
    if (method != ZIP_CM_DEFAULT &&
        zip_set_file_compression(target.get(), static_cast<zip_uint64_t>(added), method, 0) != 0) {
      throw fail(zip_strerror(target.get()));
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
  const std::string shownPath = text::ShownFileName(path);
  sys::WriteFileWhole(path, shownPath, force, [&](const std::string& temporaryPath) {
    const auto fail = [&](const std::string& what) {
      return PackageError(sys::CannotWriteOutput(shownPath, what));
    };
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* file = ZipFileSource(temporaryPath, &error);
    if (file == nullptr) throw fail(ZipErrorText(&error));
    zip_error_fini(&error);
    WriteArchive(archive_.get(), file, changedParts, droppedParts, fail);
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
  WriteArchive(archive_.get(), buffer, changedParts, {}, fail);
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
