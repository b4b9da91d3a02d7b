// Legacy templates (a Word 97-2003 binary document, RTF) converted to .docx by LibreOffice.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

#include "i18n/translation.h"

namespace docx {

enum class LegacyKind { kBinaryDoc, kRtf };

// What the template is, as the messages about it say.
inline std::string LegacyKindText(LegacyKind kind) {
  return kind == LegacyKind::kRtf ? i18n::Tr("an RTF document")
                                  : i18n::Tr("a Word 97-2003 document");
}

// Runs LibreOffice's soffice from the PATH, headless, with a private profile in a fresh
// temporary folder, without a shell, and returns the .docx bytes. Everything temporary is
// removed afterwards; a conversion that takes longer than timeLimit (and the allowance for the
// template's size) is stopped. While it runs, progress (a terminal, or nullptr) shows that it
// does. Raises PackageError when LibreOffice is not installed (saying how to convert the
// template by hand) or the conversion fails.
std::string ConvertLegacyDocument(const std::string& bytes, LegacyKind kind,
                                  const std::string& shownName, std::chrono::seconds timeLimit,
                                  std::ostream* progress);

}  // namespace docx
