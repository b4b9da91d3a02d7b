// The PDF/A copy of a filled document, as a registry takes it: PDF/A-2b (XMP metadata naming
// the part, every font embedded, a text layer), made by LibreOffice.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace docx {

// The document that LibreOffice lays out for the PDF copy, as the engine made it from the
// filled one (see OfficeCopyOf): a .docx package, and what its long tables that LibreOffice
// lays out whole take (its time for them still grows with their cube).
struct OfficeDocument {
  std::string bytes;
  uint64_t wholeTableBytes = 0;
};

// Writes to pdfPath a PDF/A-2b copy of the document, whole or not at all (see
// sys::WriteFileWhole): an existing file is replaced only when force is set. LibreOffice runs
// as for a legacy template (ConvertWithOffice), within timeLimit and the allowance for the
// size of the document's text, its tables laid out whole and other parts (see
// OfficeTimeLimit), shown meanwhile on progress (a terminal, or nullptr). Raises OfficeError
// when LibreOffice is not installed or cannot make the copy (its run folder included),
// sys::ExistingOutputError or sys::OutputError when it cannot be written.
void WritePdfCopy(const OfficeDocument& document, const std::string& pdfPath, bool force,
                  std::chrono::seconds timeLimit, std::ostream* progress);

}  // namespace docx
