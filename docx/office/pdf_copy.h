// The PDF/A copy of a filled document, as a registry takes it: PDF/A-2b (XMP metadata naming
// the part, every font embedded, a text layer), made by LibreOffice.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

namespace docx {

// Writes to pdfPath a PDF/A-2b copy of the .docx document at documentPath, whole or not at all
// (see sys::WriteFileWhole): an existing file is replaced only when force is set. LibreOffice
// runs as for a legacy template (ConvertWithOffice), within timeLimit and the allowance for the
// size of the document's text and other parts (see OfficeTimeLimit), shown meanwhile on
// progress (a terminal, or nullptr). Raises OfficeError when LibreOffice is not installed or
// cannot make the copy (its run folder included), sys::ExistingOutputError or sys::OutputError
// when it cannot be written, PackageError when the document cannot be read.
void WritePdfCopy(const std::string& documentPath, const std::string& pdfPath, bool force,
                  std::chrono::seconds timeLimit, std::ostream* progress);

}  // namespace docx
