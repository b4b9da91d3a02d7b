/*
 * Reshapes a .docx for LibreOffice: the main part and its styles go through ShapeForOffice, and
 * the package is rezipped with only the main part replaced.
 */
#include "docx/office_copy.h"

#include <map>

#include "docx/package/package.h"

namespace docx {
namespace {

// The styles part of the main part, or an empty string when it has none.
std::string StylesOf(const Package& package) {
  for (const Relationship& r : package.MainPartRelationships()) {
    // Only a relationship inside the package whose target part exists counts; the first such one
    // is read.
    if (!r.external && r.type.ends_with("/relationships/styles") && package.HasPart(r.target)) {
      return package.ReadPart(r.target);
    }
  }
  return {};
}

}  // namespace

std::string OfficeCopyOf(std::string documentBytes, const std::string& shownName,
                         const OfficeShape& shape, OfficeShapeReport* report) {
  Package package = Package::FromZip(documentBytes, shownName);
  const std::string styles = StylesOf(package);
  const std::string mainPart = package.MainPartName();
  const std::string shaped = ShapeForOffice(package.TakeDocumentXml(), styles, shape, report);
  // An empty shaped result means no change, so the original package bytes go out untouched.
  if (shaped.empty()) return documentBytes;
  return package.ZipBytes({{mainPart, PartPieces{shaped}}});
}

}  // namespace docx
