/*
 * Reads a Word template package into memory and writes filled copies of it. Package::Open reads
 * the file, FromBytes picks the reader by the file's content (a ZIP package as it is; a Word
 * 97-2003 or RTF file converted to one first), and FromZip indexes the entries by case-folded
 * name, refuses duplicate, encrypted and oversized parts, finds the main part through the package
 * relationships, reads it and its relationships, and inflates every other part once to check it.
 * The package keeps only the archive's bytes in archive_: ReadPart and Write each open a read-only
 * archive of their own over them. Write builds a new archive in a temporary file: dropped parts
 * left out, changed parts taken from their pieces (the large ones deflated beforehand through
 * DeflatedSource), every other part taken from the template's archive.
 */
#include "docx/package.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <vector>

#include "docx/compound_file.h"
#include "docx/docx_error.h"
#include "docx/legacy_conversion.h"
#include "docx/output_file.h"
#include "docx/parallel_deflate.h"
#include "docx/parallel_work.h"
#include "i18n/translation.h"
#include "text/document_kind.h"

namespace docx {
namespace {

// zip_discard closes without writing, so an archive freed on a throw leaves no output; Write calls
// zip_close itself and releases the handle on success.
struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ArchiveFile = std::unique_ptr<zip_file_t, FileCloser>;

// Spelled in lower case, so it serves as a key of entries_, whose names are folded.
constexpr const char* kRootRelationships = "_rels/.rels";
// The main part's name when the package relationships name none.
constexpr const char* kWordMainPart = "word/document.xml";
// The officeDocument relationship type as transitional and strict OOXML spell it; either one names
// the main part.
constexpr std::string_view kOfficeDocumentTypes[] = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument",
    "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument",
};
// Parts that inflate to this much together are checked on every processor.
constexpr uint64_t kParallelCheckSize = uint64_t{4} << 20;

// Takes the message and then finalizes error, so each zip_error_t passed here must not be used
// afterwards.
std::string ZipErrorText(zip_error_t* error) {
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return text;
}

using i18n::Tr;

// Whole mebibytes, rounded down: 5 MiB and one byte shows as "5", anything under 1 MiB as "0".
std::string MiB(uint64_t bytes) {
  return std::to_string(bytes >> 20);
}

std::string Protected(const std::string& shownName) {
  return Tr(
      "the template %1 is protected by a password; open it in Word, remove the password "
      "(File, Info, Protect Document) and save it again",
      {shownName});
}

}  // namespace

// Folds only ASCII A to Z, so "Word/Document.XML" becomes "word/document.xml" while other bytes,
// UTF-8 included, stay as they are; part names are compared through this fold everywhere.
std::string FoldPartName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

namespace {

// A read-only archive over bytes that the caller keeps alive and unchanged.
Archive OpenArchive(const std::string& bytes, const std::string& shownName) {
  zip_error_t error;
  zip_error_init(&error);
  // The last argument 0 tells libzip not to free the buffer, so bytes must outlive the archive and
  // every part read through it.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    throw PackageError(Tr("cannot read the template %1: %2", {shownName, ZipErrorText(&error)}));
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    // A source that zip_open_from_source refuses stays the caller's to free.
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
  // Without a declared size the part could not be bounded, so it counts as damaged.
  if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
    throw PackageError(Tr("the template %1 is damaged: %2 cannot be read", {shownName, name}));
  }
  // Refused by the declared size before a byte is inflated.
  if (stat.size > limits.maxPartSize) {
    throw PackageError(Tr("the template %1 is refused as unsafe: its %2 inflates beyond %3 MiB",
                          {shownName, name, MiB(limits.maxPartSize)}));
  }
  ArchiveFile file(zip_fopen_index(archive, index, 0));
  if (!file) {
    throw PackageError(
        Tr("the template %1 cannot be read: %2: %3", {shownName, name, zip_strerror(archive)}));
  }
  // The reservation follows the declared size, which the check above has already bounded by
  // maxPartSize.
  if (bytes != nullptr) bytes->reserve(static_cast<size_t>(stat.size));
  // A 64 KiB buffer: each read inflates at most this much.
  char buffer[1 << 16];
  uint64_t inflated = 0;
  for (;;) {
    const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      // A CRC failure gets its own message; libzip reports it only once the stream has been read
      // to its end.
      if (zip_error_code_zip(zip_file_get_error(file.get())) == ZIP_ER_CRC) {
        throw PackageError(
            Tr("the template %1 is damaged: its %2 fails its CRC check", {shownName, name}));
      }
      throw PackageError(Tr("the template %1 is damaged: %2: %3",
                            {shownName, name, zip_file_strerror(file.get())}));
    }
    if (got == 0) break;
    inflated += static_cast<uint64_t>(got);
    // Reading stops once the stream passes the declared size, so it never inflates more than one
    // buffer beyond it: a part declaring 100 bytes whose stream yields 65536 stops at 65536 and is
    // refused below.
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

// "word/document.xml" gives "word/"; a name without a slash gives "", the package root.
std::string FolderOf(std::string_view partName) {
  const size_t slash = partName.rfind('/');
  return std::string(slash == std::string_view::npos ? "" : partName.substr(0, slash + 1));
}

}  // namespace

// "word/document.xml" gives "word/_rels/document.xml.rels"; a root part "a.xml" gives
// "_rels/a.xml.rels".
std::string RelationshipsPartOf(std::string_view partName) {
  const std::string folder = FolderOf(partName);
  return folder + "_rels/" + std::string(partName.substr(folder.size())) + ".rels";
}

namespace {

// -1 marks a character that is not a hexadecimal digit.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A relationship's target, relative to the folder of the part that holds the relationship, as
// a part name: "../media/a%20b.png" from "word/" is "media/a b.png".
std::string ResolveTarget(std::string_view folder, std::string_view target) {
  // A fragment or query is cut off before the path is resolved.
  target = target.substr(0, target.find_first_of("#?"));
  // A leading slash means a target from the package root, whatever the folder.
  std::string path = target.substr(0, 1) == "/" ? std::string(target.substr(1))
                                                : std::string(folder) + std::string(target);
  std::vector<std::string> segments;
  size_t from = 0;
  for (;;) {
    const size_t slash = path.find('/', from);
    std::string segment = path.substr(from, slash == std::string::npos ? slash : slash - from);
    // A ".." above the root is dropped: "../../a.png" from "word/" resolves to "a.png".
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(std::move(segment));
    }
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  std::string name;
  for (const std::string& segment : segments) {
    if (!name.empty()) name += '/';
    for (size_t i = 0; i < segment.size(); ++i) {
      // Percent escapes are decoded only with two hex digits after them; "%2" at the end of a
      // segment and "%zz" stay as written.
      if (segment[i] == '%' && i + 2 < segment.size() && HexDigit(segment[i + 1]) >= 0 &&
          HexDigit(segment[i + 2]) >= 0) {
        name += static_cast<char>(HexDigit(segment[i + 1]) * 16 + HexDigit(segment[i + 2]));
        i += 2;
      } else {
        name += segment[i];
      }
    }
  }
  return name;
}

// Charges the XML against budget before parsing it. Namespace prefixes are stripped, so
// "r:Relationship" counts too; other elements are skipped. An absent attribute reads as an empty
// string, and external targets keep their text unresolved.
std::vector<Relationship> ParseRelationships(const std::string& xml, std::string_view folder,
                                             const std::string& partName,
                                             const std::string& shownName, ModelBudget& budget) {
  budget.Charge(xml, partName, shownName);
  pugi::xml_document dom;
  if (!dom.load_buffer(xml.data(), xml.size())) {
    throw PackageError(
        Tr("the template %1 is damaged: its %2 is not well-formed XML", {shownName, partName}));
  }
  std::vector<Relationship> relationships;
  for (pugi::xml_node node : dom.document_element().children()) {
    std::string_view element = node.name();
    element =
        element.substr(element.find(':') == std::string_view::npos ? 0 : element.find(':') + 1);
    if (element != "Relationship") continue;
    Relationship relationship;
    relationship.id = node.attribute("Id").value();
    relationship.type = node.attribute("Type").value();
    relationship.external = std::string_view(node.attribute("TargetMode").value()) == "External";
    const char* target = node.attribute("Target").value();
    relationship.target = relationship.external ? target : ResolveTarget(folder, target);
    relationships.push_back(std::move(relationship));
  }
  return relationships;
}

// An OLE2 file is converted only when it is a Word document: a password-protected package
// (its EncryptedPackage stream) and other Office files are refused first.
void RequireWordCompoundFile(std::string_view bytes, const std::string& shownName) {
  // A file whose directory cannot be read is reported as damaged before anything is converted.
  const std::optional<std::vector<std::string>> names = CompoundFileRootNames(bytes);
  if (!names) {
    throw PackageError(
        Tr("the template %1 is damaged: it begins as a Word 97-2003 document, "
           "but its directory cannot be read",
           {shownName}));
  }
  bool word = false;
  for (const std::string& name : *names) {
    // Stream names are compared folded; the encryption stream is refused as soon as it is met,
    // whatever else the file holds.
    if (FoldPartName(name) == "encryptedpackage") throw PackageError(Protected(shownName));
    word = word || FoldPartName(name) == "worddocument";
  }
  if (!word) {
    throw PackageError(
        Tr("the template %1 is not a Word document: it is an OLE2 compound file "
           "without a WordDocument stream (another program's file)",
           {shownName}));
  }
}

// Reads the whole file into memory, its size taken by seeking to its end and refused before any
// allocation when it passes maxTemplateSize.
std::string ReadWholeFile(const std::string& path, const PackageLimits& limits) {
  std::error_code error;
  // The error_code form does not throw; a path that cannot be checked falls through to the open
  // below.
  if (std::filesystem::is_directory(path, error)) {
    throw PackageError(Tr("the template %1 is a folder, not a Word document", {path}));
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw PackageError(
        Tr("cannot read the template %1: it does not exist or cannot be opened", {path}));
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) throw PackageError(Tr("cannot read the template %1", {path}));
  if (static_cast<uint64_t>(size) > limits.maxTemplateSize) {
    throw PackageError(Tr("the template %1 is larger than %2 MiB; it is not read",
                          {path, MiB(limits.maxTemplateSize)}));
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), size)) {
    throw PackageError(Tr("cannot read the template %1: I/O error", {path}));
  }
  return bytes;
}

// A libzip source over a part deflated already: libzip writes its bytes as they are, as
// method 8 with the part's CRC and size, and deflates nothing itself. The part outlives the
// source.
class DeflatedSource {
 public:
  // On success the new source owns the state and frees it on ZIP_SOURCE_FREE; when libzip refuses
  // the callback, the state is freed here.
  static zip_source_t* Make(zip_t* archive, const DeflatedPart& part) {
    auto* state = new DeflatedSource(part);
    zip_source_t* source = zip_source_function(archive, &DeflatedSource::Call, state);
    if (source == nullptr) delete state;
    return source;
  }

 private:
  explicit DeflatedSource(const DeflatedPart& part) : part_(part) { zip_error_init(&error_); }
  ~DeflatedSource() { zip_error_fini(&error_); }

  static zip_int64_t Call(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* self = static_cast<DeflatedSource*>(state);
    switch (command) {
      case ZIP_SOURCE_OPEN:
        // Opening rewinds to the first piece, so a source opened again reads the part from its
        // start.
        self->piece_ = 0;
        self->offset_ = 0;
        return 0;
      case ZIP_SOURCE_READ:
        return self->Read(static_cast<char*>(data), length);
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_STAT: {
        // ZIP_SOURCE_GET_ARGS sets error_ and returns null when length is too small for a
        // zip_stat_t.
        zip_stat_t* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->error_);
        if (stat == nullptr) return -1;
        stat->size = self->part_.size;
        stat->comp_size = self->part_.compressedSize;
        stat->comp_method = ZIP_CM_DEFLATE;
        stat->crc = self->part_.crc;
        stat->encryption_method = ZIP_EM_NONE;
        stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                       ZIP_STAT_ENCRYPTION_METHOD;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self->error_, data, length);
      case ZIP_SOURCE_FREE:
        delete self;
        return 0;
      // libzip uses only the commands listed here; any other one is answered with ZIP_ER_OPNOTSUPP
      // below.
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_SUPPORTS, -1);
      default:
        zip_error_set(&self->error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  // Fills out across piece boundaries and returns 0 once every piece has been read. With pieces of
  // 3 and 5 bytes and length 6, it copies 3 bytes, moves to the second piece and copies 3 more,
  // leaving offset_ at 3. An empty piece copies nothing and is skipped.
  zip_int64_t Read(char* out, zip_uint64_t length) {
    zip_uint64_t copied = 0;
    while (copied < length && piece_ < part_.stream.size()) {
      const std::string& piece = part_.stream[piece_];
      const size_t n =
          static_cast<size_t>(std::min<zip_uint64_t>(length - copied, piece.size() - offset_));
      std::copy_n(piece.data() + offset_, n, out + copied);
      copied += n;
      offset_ += n;
      if (offset_ == piece.size()) {
        ++piece_;
        offset_ = 0;
      }
    }
    return static_cast<zip_int64_t>(copied);
  }

  const DeflatedPart& part_;
  size_t piece_ = 0;
  size_t offset_ = 0;
  zip_error_t error_;
};

}  // namespace

// Adds up the sizes that the archive's entries declare, leaving out any entry whose size cannot be
// read; bytes that are not a readable ZIP archive give 0. The empty shown name is harmless because
// the error's message is never shown.
uint64_t DeclaredPartsSize(const std::string& archive) {
  try {
    const Archive zip = OpenArchive(archive, {});
    uint64_t total = 0;
    const zip_int64_t entries = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
      zip_stat_t stat;
      zip_stat_init(&stat);
      if (zip_stat_index(zip.get(), static_cast<uint64_t>(i), 0, &stat) == 0 &&
          (stat.valid & ZIP_STAT_SIZE) != 0) {
        total += stat.size;
      }
    }
    return total;
  } catch (const PackageError&) {
    return 0;
  }
}

// sourcePath_ is set only after FromBytes has read and checked the whole package.
Package Package::Open(const std::string& path, const PackageLimits& limits) {
  Package package = FromBytes(ReadWholeFile(path, limits), path, limits);
  package.sourcePath_ = path;
  return package;
}

Package Package::FromBytes(std::string bytes, const std::string& shownName,
                           const PackageLimits& limits) {
  // The kind is judged by the bytes, not by the file's name.
  switch (text::DocumentKindOf(bytes)) {
    case text::DocumentKind::kZip:
      return FromZip(std::move(bytes), shownName, limits);
    case text::DocumentKind::kOle2:
      RequireWordCompoundFile(bytes, shownName);
      // The converted package passes the same checks as a template that was a package to begin
      // with.
      return FromZip(ConvertLegacyDocument(bytes, LegacyKind::kBinaryDoc, shownName,
                                           limits.conversionTimeLimit, limits.officeProgress),
                     shownName, limits);
    case text::DocumentKind::kRtf:
      return FromZip(ConvertLegacyDocument(bytes, LegacyKind::kRtf, shownName,
                                           limits.conversionTimeLimit, limits.officeProgress),
                     shownName, limits);
    // A PDF and an unknown file both fall through to the error below.
    case text::DocumentKind::kPdf:
    case text::DocumentKind::kNone:
      break;
  }
  throw PackageError(
      Tr("the template %1 is not a Word document (neither a .docx package, a Word "
         "97-2003 document nor RTF)",
         {shownName}));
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
  // Gives back a part's own spelling for the messages and for mainPart_.
  std::map<std::string, std::string> spelled;  // folded -> as the package spells it
  uint64_t declared = 0;                       // what the parts inflate to together
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    // Raw names, so the bytes are compared as the archive stores them, whatever their encoding.
    const char* raw = zip_get_name(archive.get(), index, ZIP_FL_ENC_RAW);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (raw == nullptr || zip_stat_index(archive.get(), index, 0, &stat) != 0) {
      throw PackageError(Tr("the template %1 is damaged: entry %2 of its package cannot be read",
                            {shownName, std::to_string(i + 1)}));
    }
    const std::string folded = FoldPartName(raw);
    // A second name that folds to the same key is refused; the message shows both spellings when
    // they differ, as with "word/document.xml" and "Word/Document.xml".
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
      throw PackageError(Protected(shownName));
    }
    // Each part adds at most maxPartSize + 1, so the sum cannot overflow: with a 100 MiB limit, a
    // part declaring 2^63 bytes adds 100 MiB and one byte. A part without a declared size adds 0.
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
  // The package relationships are looked up by their folded name, which is kRootRelationships
  // itself.
  if (package.entries_.count(kRootRelationships) != 0) {
    const std::string rels = ReadEntry(archive.get(), package.entries_.at(kRootRelationships),
                                       kRootRelationships, shownName, limits);
    for (const Relationship& r :
         ParseRelationships(rels, "", kRootRelationships, shownName, package.budget_)) {
      // The first internal relationship of either main type with a target wins.
      const bool main = r.type == kOfficeDocumentTypes[0] || r.type == kOfficeDocumentTypes[1];
      if (main && !r.external && !r.target.empty()) {
        package.mainPart_ = r.target;
        break;
      }
    }
  }
  // The target is looked up folded, and mainPart_ then takes the package's own spelling of it.
  const auto main = package.entries_.find(FoldPartName(package.mainPart_));
  if (main == package.entries_.end()) {
    throw PackageError(Tr("the template %1 is not a Word document: its package has no %2",
                          {shownName, package.mainPart_}));
  }
  package.mainPart_ = spelled.at(main->first);
  package.documentXml_ =
      ReadEntry(archive.get(), main->second, package.mainPart_, shownName, limits);
  // Without a relationships part for the main part, relationships_ stays empty.
  const auto rels = package.entries_.find(FoldPartName(RelationshipsPartOf(package.mainPart_)));
  if (rels != package.entries_.end()) {
    const std::string& relsName = spelled.at(rels->first);
    package.relationships_ =
        ParseRelationships(ReadEntry(archive.get(), rels->second, relsName, shownName, limits),
                           FolderOf(package.mainPart_), relsName, shownName, package.budget_);
  }
  // Every other part is inflated once and checked against its CRC and size, as the main part
  // was when read: the save copies a part's compressed bytes as they stand, so a damaged one is
  // refused here and never written out. Megabytes of them (pictures) are checked on every
  // processor, each thread through an archive of its own over the same bytes.
  std::vector<zip_uint64_t> others;
  // Every entry but the main part is checked here, the relationships parts read above among them.
  for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
    if (index != main->second) others.push_back(index);
  }
  // Below 4 MiB declared in all, the check runs on one thread.
  const unsigned threads = declared >= kParallelCheckSize ? UsableProcessors() : 1;
  // One archive slot per worker, each opened on that worker's first task.
  std::vector<Archive> readers(threads);
  RunInParallel(others.size(), threads, [&](size_t task, unsigned worker) {
    if (!readers[worker]) readers[worker] = OpenArchive(archiveBytes, shownName);
    zip_t* reader = readers[worker].get();
    InflateEntry(reader, others[task], zip_get_name(reader, others[task], ZIP_FL_ENC_RAW),
                 shownName, limits, nullptr);
  });
  // The archive reads the buffer of archiveBytes, so it is closed before those bytes move into
  // archive_.
  archive.reset();
  package.archive_ = std::move(archiveBytes);
  return package;
}

// Names are compared folded, so "Word/Header1.xml" finds "word/header1.xml".
bool Package::HasPart(const std::string& name) const {
  return entries_.count(FoldPartName(name)) != 0;
}

// Each call opens a fresh archive and inflates the part again with its size and CRC checks; name
// is the part as the caller spells it in messages.
std::string Package::ReadPart(const std::string& name) const {
  const auto found = entries_.find(FoldPartName(name));
  if (found == entries_.end()) {
    throw PackageError(Tr("the template %1 is damaged: its package has no %2", {shownName_, name}));
  }
  Archive archive = OpenArchive(archive_, shownName_);
  return ReadEntry(archive.get(), found->second, name, shownName_, limits_);
}

void Package::Write(const std::string& path, bool force,
                    const std::map<std::string, PartPieces>& changedParts,
                    const std::set<std::string>& droppedParts) const {
  // The changed and dropped names are folded so they match the template's entries whatever their
  // case.
  std::map<std::string, PartPieces> changed;
  for (const auto& [name, bytes] : changedParts) changed.emplace(FoldPartName(name), bytes);
  std::set<std::string> dropped;
  for (const std::string& name : droppedParts) dropped.insert(FoldPartName(name));
  // The default settings decide from which size a changed part is deflated in blocks.
  const DeflateSettings deflate;
  // A new archive in the temporary file: libzip reads the template's bytes, never writes them.
  WriteFileWhole(path, force, [&](const std::string& temporaryPath) {
    const auto fail = [&](const std::string& what) {
      return PackageError(CannotWriteOutput(path, what));
    };
    Archive source = OpenArchive(archive_, shownName_);
    // The large changed parts, deflated on every processor before libzip writes them; they
    // live until the archive is closed or discarded.
    std::vector<std::unique_ptr<DeflatedPart>> deflated;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* file = ZipFileSource(temporaryPath, &error);
    if (file == nullptr) throw fail(ZipErrorText(&error));
    // ZIP_TRUNCATE starts an empty archive in the temporary file.
    zip_t* created = zip_open_from_source(file, ZIP_TRUNCATE, &error);
    if (created == nullptr) {
      zip_source_free(file);
      throw fail(ZipErrorText(&error));
    }
    zip_error_fini(&error);
    // Until it is closed, target is discarded by any throw, and nothing reaches path.
    Archive target(created);

    const zip_int64_t count = zip_get_num_entries(source.get(), 0);
    // The output holds the template's entries in their order and under their spelling; a changed
    // or dropped name that the template lacks is never used.
    for (zip_int64_t i = 0; i < count; ++i) {
      const auto index = static_cast<zip_uint64_t>(i);
      const char* name = zip_get_name(source.get(), index, ZIP_FL_ENC_RAW);
      if (name == nullptr) throw fail(zip_strerror(source.get()));
      if (dropped.count(FoldPartName(name)) != 0) continue;
      const auto part = changed.find(FoldPartName(name));
      const bool large = part != changed.end() && SizeOf(part->second) >= deflate.threshold;
      zip_source_t* data = nullptr;
      if (part == changed.end()) {
        // An unchanged part is taken from the template's archive through zip_source_zip.
        data = zip_source_zip(target.get(), source.get(), index, 0, 0, -1);
      } else if (large) {
        try {
          deflated.push_back(
              std::make_unique<DeflatedPart>(DeflateInBlocks(part->second, deflate)));
        } catch (const std::runtime_error& failure) {
          throw fail(failure.what());
        }
        // The deflated part stays in deflated until the lambda returns, after zip_close has read
        // it.
        data = DeflatedSource::Make(target.get(), *deflated.back());
      } else {
        // The fragments point into the caller's pieces, which therefore must live until zip_close.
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
      // A source that zip_file_add refuses stays the caller's to free.
      if (added < 0) {
        zip_source_free(data);
        throw fail(zip_strerror(target.get()));
      }
      // A small changed part is deflated by libzip; a large one is already deflated and keeps its
      // declared method.
      if (part != changed.end() && !large) {
        zip_set_file_compression(target.get(), static_cast<zip_uint64_t>(added), ZIP_CM_DEFLATE, 0);
      }
    }
    // zip_close writes the whole archive; when it fails, target still owns the archive and
    // discards it.
    if (zip_close(target.get()) != 0) throw fail(zip_strerror(target.get()));
    // A successful zip_close frees the archive, so target lets go of it rather than discard it
    // again.
    target.release();
  });
}

}  // namespace docx
