// The copy of a saved document that LibreOffice lays out for the PDF copy: the document with
// its long tables cut into pieces (see ShapeForOffice), so that LibreOffice's time grows with
// the document and not with its square; the pages are the document's own.
#pragma once

#include <string>

#include "docx/wordml/office_shape.h"

namespace docx {

// The bytes of the copy of the .docx package documentBytes (shownName names it in messages):
// the package itself when no table needs cutting, else the same package with its main part
// shaped. Raises PackageError when it cannot be read or the copy cannot be made.
std::string OfficeCopyOf(std::string documentBytes, const std::string& shownName,
                         const OfficeShape& shape = {}, OfficeShapeReport* report = nullptr);

}  // namespace docx
