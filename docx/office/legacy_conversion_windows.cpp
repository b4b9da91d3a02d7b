#include "docx/office/legacy_conversion.h"
#include "docx/office/office_error.h"

namespace docx {

// On Windows the programs fill legacy templates in Word itself; the embedded engine reads only
// the .docx package.
Package ConvertLegacyDocument(const std::string&, LegacyKind kind, const std::string& shownName,
                              const PackageLimits&) {
  throw LegacyOnWindowsError(
      i18n::Tr("the template %1 is %2, which the embedded engine does not read on "
               "Windows: save it from Word as a .docx document under the same name",
               {shownName, LegacyKindText(kind)}));
}

}  // namespace docx
