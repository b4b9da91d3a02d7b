/*
 * Reads a template file into memory and turns it into a Package according to what its bytes are. A
 * ZIP package is opened directly, an OLE2 Word file or RTF is converted, and anything else is
 * refused with a PackageError. ReadTemplate reads the file under the size limit and then hands the
 * bytes to TemplateFromBytes, which also takes bytes that did not come from a file. The shown name
 * appears in every message.
 */
#include "docx/template_reading.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "docx/compound_file.h"
#include "docx/office/legacy_conversion.h"
#include "docx/package/package_error.h"
#include "i18n/translation.h"
#include "text/document_kind.h"
#include "text/file_name.h"

namespace docx {
namespace {

using i18n::Tr;

// An OLE2 file is converted only when it is a Word document: a password-protected package
// (its EncryptedPackage stream) and other Office files are refused first.
void RequireWordCompoundFile(std::string_view bytes, const std::string& shownName) {
  // The names in the root directory decide the kind; a directory that cannot be read is reported
  // as damage.
  const std::optional<std::vector<std::string>> names = CompoundFileRootNames(bytes);
  if (!names) {
    throw PackageError(
        Tr("the template %1 is damaged: it begins as a Word 97-2003 document, "
           "but its directory cannot be read",
           {shownName}));
  }
  bool word = false;
  for (const std::string& name : *names) {
    // Names are compared folded, so any case of EncryptedPackage or WordDocument counts. An
    // encrypted package is refused as soon as its stream is seen, even when a WordDocument stream
    // is also present.
    if (FoldPartName(name) == "encryptedpackage") throw PackageError(ProtectedTemplate(shownName));
    word = word || FoldPartName(name) == "worddocument";
  }
  if (!word) {
    throw PackageError(
        Tr("the template %1 is not a Word document: it is an OLE2 compound file "
           "without a WordDocument stream (another program's file)",
           {shownName}));
  }
}

std::string ReadWholeFile(const std::string& path, const PackageLimits& limits) {
  const std::string shownName = text::ShownFileName(path);
  std::error_code error;
  // A folder gets its own message. If the check itself fails, error absorbs the failure and the
  // open below decides.
  if (std::filesystem::is_directory(path, error)) {
    throw PackageError(Tr("the template %1 is a folder, not a Word document", {shownName}));
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw PackageError(
        Tr("cannot read the template %1: it does not exist or cannot be opened", {shownName}));
  }
  // The size comes from seeking to the end; a negative position means it cannot be known.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) throw PackageError(Tr("cannot read the template %1", {shownName}));
  // The limit is checked before the buffer is allocated, so an oversized file is never read into
  // memory.
  if (static_cast<uint64_t>(size) > limits.maxTemplateSize) {
    throw PackageError(Tr("the template %1 is larger than %2 MiB; it is not read",
                          {shownName, MiB(limits.maxTemplateSize)}));
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  // Goes back to the start and reads the whole file in one call; a short read is reported as an
  // I/O error.
  in.seekg(0);
  if (!in.read(bytes.data(), size)) {
    throw PackageError(Tr("cannot read the template %1: I/O error", {shownName}));
  }
  return bytes;
}

}  // namespace

Package ReadTemplate(const std::string& path, const PackageLimits& limits) {
  return TemplateFromBytes(ReadWholeFile(path, limits), text::ShownFileName(path), limits);
}

Package TemplateFromBytes(std::string bytes, const std::string& shownName,
                          const PackageLimits& limits) {
  // The kind is decided from the bytes alone, not from the file name.
  switch (text::DocumentKindOf(bytes)) {
    case text::DocumentKind::kZip:
      return Package::FromZip(std::move(bytes), shownName, limits);
    case text::DocumentKind::kOle2:
      // Checked before conversion, so a protected or non-Word compound file is refused without
      // being converted.
      RequireWordCompoundFile(bytes, shownName);
      return ConvertLegacyDocument(bytes, LegacyKind::kBinaryDoc, shownName, limits);
    case text::DocumentKind::kRtf:
      return ConvertLegacyDocument(bytes, LegacyKind::kRtf, shownName, limits);
    // A PDF is recognised but falls through to the same refusal as an unknown kind.
    case text::DocumentKind::kPdf:
    case text::DocumentKind::kNone:
      break;
  }
  throw PackageError(
      Tr("the template %1 is not a Word document (neither a .docx package, a Word "
         "97-2003 document nor RTF)",
         {shownName}));
}

}  // namespace docx
