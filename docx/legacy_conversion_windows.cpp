#include "docx/docx_error.h"
#include "docx/legacy_conversion.h"

namespace docx {

// On Windows the programs fill legacy templates in Word itself; the embedded engine reads only
// the .docx package.
std::string ConvertLegacyDocument(const std::string&, LegacyKind kind, const std::string& shownName,
                                  std::chrono::seconds) {
  throw PackageError("the template " + shownName + " is " +
                     (kind == LegacyKind::kRtf ? "an RTF document" : "a Word 97-2003 document") +
                     ", which the embedded engine does not read on Windows: fill it in Word "
                     "(without --engine=docx), or save it from Word as a .docx document under "
                     "the same name");
}

}  // namespace docx
