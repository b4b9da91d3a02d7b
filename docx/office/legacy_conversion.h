// Legacy templates (a Word 97-2003 binary document, RTF) converted to .docx by LibreOffice.
#pragma once

#include <string>

#include "docx/package/package.h"
#include "i18n/translation.h"

namespace docx {

enum class LegacyKind { kBinaryDoc, kRtf };

// What the template is, as the messages about it say.
inline std::string LegacyKindText(LegacyKind kind) {
  return kind == LegacyKind::kRtf ? i18n::Tr("an RTF document")
                                  : i18n::Tr("a Word 97-2003 document");
}

// Runs LibreOffice's soffice from the PATH, headless, with a private profile in a fresh
// temporary folder, without a shell, and opens the .docx it makes as the template's package
// (Package::FromZip within limits). Everything temporary is removed afterwards; a conversion
// that takes longer than limits.conversionTimeLimit (and the allowance for the template's size)
// is stopped. While it runs, limits.officeProgress (a terminal, or nullptr) shows that it does.
// Raises PackageError when LibreOffice is not installed (saying how to convert the template by
// hand), the conversion fails or its package is refused.
Package ConvertLegacyDocument(const std::string& bytes, LegacyKind kind,
                              const std::string& shownName, const PackageLimits& limits);

}  // namespace docx
