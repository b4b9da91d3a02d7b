// The engine's front door: a template opened into its document, with the bookmarks of its
// headers, footers and notes, and the filled document saved as a new package; the PDF copy of
// a saved document. Callers reach the model (docx/wordml) through Model() and need nothing
// else of the engine's inside.
#pragma once

#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include "docx/office/office_error.h"
#include "docx/package/package_error.h"
#include "docx/package/package_limits.h"

namespace docx {

class Document;
class Package;

// The output exists and is not to be replaced: the caller says how to replace it or to write
// elsewhere.
class ExistingOutputError : public PackageError {
 public:
  using PackageError::PackageError;
};

class OpenedTemplate {
 public:
  // Reads the template at path by its content (a legacy one converted, see ReadTemplate) into
  // its document, its header, footer, footnote and endnote parts added as stories. Raises
  // PackageError (LegacyOnWindowsError for a legacy template on Windows).
  OpenedTemplate(const std::string& path, const PackageLimits& limits);
  ~OpenedTemplate();

  // The template's path as the file system names it.
  const std::string& Path() const { return path_; }
  Document& Model() { return *document_; }
  const Document& Model() const { return *document_; }

  // Writes the filled document to path, whole or not at all: the parts that the model changed,
  // every other part copied, the package declared as the kind of document that the name of path
  // asks for (see KindForName). An existing file is replaced only when force is set, else
  // ExistingOutputError. Returns whether the template's VBA project was left out. Raises
  // PackageError.
  bool Save(const std::string& path, bool force) const;

 private:
  std::string path_;
  std::unique_ptr<Package> package_;
  std::unique_ptr<Document> document_;
};

// Writes a PDF/A copy of the saved document at documentPath to pdfPath by the same rules, made
// by LibreOffice from a copy of it whose long tables are cut into pieces (see OfficeCopyOf:
// the same pages, in linear time), within timeLimit and the allowance for the document's size,
// shown meanwhile on progress (a terminal, or nullptr; see WritePdfCopy). Raises OfficeError
// when LibreOffice is missing or fails, ExistingOutputError or PackageError when the document
// cannot be read or the copy cannot be written.
void SavePdfCopy(const std::string& documentPath, const std::string& pdfPath, bool force,
                 std::chrono::seconds timeLimit, std::ostream* progress);

}  // namespace docx
