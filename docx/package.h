// The .docx package: a ZIP archive whose main document part is word/document.xml. The engine
// reads that one part and, on saving, replaces it and copies every other part as it stands.
// Names inside the archive are only looked up in it, never used as file-system paths.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace docx {

struct PackageLimits {
  // No part is inflated beyond this (a ZIP bomb declares, or hides, a huge size).
  uint64_t maxPartSize = uint64_t{512} << 20;
  // A template file larger than this is not read.
  uint64_t maxTemplateSize = uint64_t{512} << 20;
  // How long LibreOffice may take to convert a legacy template.
  std::chrono::seconds conversionTimeLimit{120};
};

class Package {
 public:
  // Opens a template by its content, not its name: a ZIP package is read directly; a legacy
  // binary Word file or RTF is converted to .docx by LibreOffice. Anything else, and every
  // broken or hostile package, raises PackageError with a message naming the file.
  static Package Open(const std::string& path, const PackageLimits& limits = {});
  // The same for a package already in memory; shownName names it in messages.
  static Package FromBytes(std::string bytes, const std::string& shownName,
                           const PackageLimits& limits = {});

  const std::string& ShownName() const { return shownName_; }
  const std::string& SourcePath() const { return sourcePath_; }
  // The main document part, as read; the model parses it in place.
  std::string TakeDocumentXml() { return std::move(documentXml_); }

  // The package with word/document.xml replaced by documentXml; the other parts' compressed
  // bytes are copied from the template unchanged.
  std::string WithDocumentXml(std::string_view documentXml) const;

 private:
  Package() = default;
  static Package FromZip(std::string archive, const std::string& shownName,
                         const PackageLimits& limits);

  std::string archive_;  // the .docx bytes (converted, for a legacy template)
  std::string documentXml_;
  std::string shownName_;
  std::string sourcePath_;
};

inline constexpr const char* kMainDocumentPart = "word/document.xml";

}  // namespace docx
