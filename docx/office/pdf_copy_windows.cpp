#include "docx/office/office_conversion.h"
#include "docx/office/pdf_copy.h"
#include "text/file_name.h"

namespace docx {

// On Windows the programs start no LibreOffice; Word exports the PDF itself.
void WritePdfCopy(const OfficeDocument&, const std::string& pdfPath, bool, std::chrono::seconds,
                  std::ostream*) {
  throw OfficeError(
      i18n::Tr("the PDF copy %1 is not made on Windows", {text::ShownFileName(pdfPath)}));
}

}  // namespace docx
