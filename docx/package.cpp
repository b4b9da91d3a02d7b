#include "docx/package.h"

#include <zip.h>

#include <fstream>
#include <memory>

#include "docx/docx_error.h"
#include "docx/legacy_conversion.h"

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

std::string ZipErrorText(zip_error_t* error) {
  std::string text = zip_error_strerror(error);
  zip_error_fini(error);
  return text;
}

std::string MiB(uint64_t bytes) {
  return std::to_string(bytes >> 20) + " MiB";
}

Archive OpenArchive(const std::string& bytes, const std::string& shownName) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr)
    throw PackageError("cannot read the template " + shownName + ": " + ZipErrorText(&error));
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    zip_source_free(source);
    throw PackageError("the template " + shownName +
                       " is not a Word document: it looks like a ZIP package but cannot be read (" +
                       ZipErrorText(&error) + ")");
  }
  zip_error_fini(&error);
  return Archive(archive);
}

enum class Content { kZip, kOle2, kRtf, kOther };

Content Recognise(std::string_view bytes) {
  if (bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4) ||
      bytes.substr(0, 4) == std::string_view("PK\x05\x06", 4)) {
    return Content::kZip;
  }
  if (bytes.substr(0, 8) == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
    return Content::kOle2;
  }
  if (bytes.substr(0, 5) == "{\\rtf") return Content::kRtf;
  return Content::kOther;
}

std::string ReadWholeFile(const std::string& path, const PackageLimits& limits) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw PackageError("cannot read the template " + path +
                       ": it does not exist or cannot be opened");
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) throw PackageError("cannot read the template " + path);
  if (static_cast<uint64_t>(size) > limits.maxTemplateSize) {
    throw PackageError("the template " + path + " is larger than " + MiB(limits.maxTemplateSize) +
                       "; it is not read");
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), size))
    throw PackageError("cannot read the template " + path + ": I/O error");
  return bytes;
}

}  // namespace

Package Package::Open(const std::string& path, const PackageLimits& limits) {
  Package package = FromBytes(ReadWholeFile(path, limits), path, limits);
  package.sourcePath_ = path;
  return package;
}

Package Package::FromBytes(std::string bytes, const std::string& shownName,
                           const PackageLimits& limits) {
  switch (Recognise(bytes)) {
    case Content::kZip:
      return FromZip(std::move(bytes), shownName, limits);
    case Content::kOle2:
    case Content::kRtf: {
      const LegacyKind kind =
          Recognise(bytes) == Content::kRtf ? LegacyKind::kRtf : LegacyKind::kBinaryDoc;
      return FromZip(ConvertLegacyDocument(bytes, kind, shownName, limits.conversionTimeLimit),
                     shownName, limits);
    }
    case Content::kOther:
      break;
  }
  throw PackageError("the template " + shownName +
                     " is not a Word document (neither a .docx package, a Word 97-2003 document "
                     "nor RTF)");
}

Package Package::FromZip(std::string archiveBytes, const std::string& shownName,
                         const PackageLimits& limits) {
  Package package;
  package.shownName_ = shownName;
  Archive archive = OpenArchive(archiveBytes, shownName);
  const zip_int64_t index = zip_name_locate(archive.get(), kMainDocumentPart, ZIP_FL_NOCASE);
  if (index < 0) {
    throw PackageError("the template " + shownName +
                       " is not a Word document: its package has no word/document.xml");
  }
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
      (stat.valid & ZIP_STAT_SIZE) == 0) {
    throw PackageError("the template " + shownName +
                       " is damaged: word/document.xml cannot be read");
  }
  const std::string tooLarge = "the template " + shownName +
                               " is refused as unsafe: its word/document.xml inflates beyond " +
                               MiB(limits.maxPartSize);
  if (stat.size > limits.maxPartSize) throw PackageError(tooLarge);

  ArchiveFile file(zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(index), 0));
  if (!file) {
    throw PackageError("the template " + shownName +
                       " cannot be read: word/document.xml: " + zip_strerror(archive.get()));
  }
  // The declared size may lie: read no further than the limit.
  std::string xml;
  xml.reserve(static_cast<size_t>(stat.size));
  char buffer[1 << 16];
  for (;;) {
    const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      throw PackageError("the template " + shownName +
                         " is damaged: word/document.xml: " + zip_file_strerror(file.get()));
    }
    if (got == 0) break;
    if (xml.size() + static_cast<uint64_t>(got) > limits.maxPartSize) throw PackageError(tooLarge);
    xml.append(buffer, static_cast<size_t>(got));
  }
  package.documentXml_ = std::move(xml);
  file.reset();
  archive.reset();
  package.archive_ = std::move(archiveBytes);
  return package;
}

std::string Package::WithDocumentXml(std::string_view documentXml) const {
  const auto fail = [&](const std::string& what) {
    return PackageError("cannot build the filled document from " + shownName_ + ": " + what);
  };
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(archive_.data(), archive_.size(), 0, &error);
  if (source == nullptr) throw fail(ZipErrorText(&error));
  zip_source_keep(source);
  std::unique_ptr<zip_source_t, decltype(&zip_source_free)> sourceGuard(source, zip_source_free);
  zip_t* archive = zip_open_from_source(source, 0, &error);
  if (archive == nullptr) throw fail(ZipErrorText(&error));
  zip_error_fini(&error);

  const zip_int64_t index = zip_name_locate(archive, kMainDocumentPart, ZIP_FL_NOCASE);
  zip_source_t* part = zip_source_buffer(archive, documentXml.data(), documentXml.size(), 0);
  const bool replaced = index >= 0 && part != nullptr &&
                        zip_file_replace(archive, static_cast<zip_uint64_t>(index), part, 0) == 0;
  if (!replaced) {
    if (part != nullptr) zip_source_free(part);
    const std::string what = zip_strerror(archive);
    zip_discard(archive);
    throw fail(what);
  }
  zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
  if (zip_close(archive) != 0) {
    const std::string what = zip_strerror(archive);
    zip_discard(archive);
    throw fail(what);
  }

  // The archive was written into the buffer source.
  std::string out;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(source, &stat) != 0 || zip_source_open(source) != 0) {
    throw fail("cannot read the new package back");
  }
  out.resize(static_cast<size_t>(stat.size));
  const zip_int64_t got = zip_source_read(source, out.data(), out.size());
  zip_source_close(source);
  if (got < 0 || static_cast<size_t>(got) != out.size())
    throw fail("cannot read the new package back");
  return out;
}

}  // namespace docx
