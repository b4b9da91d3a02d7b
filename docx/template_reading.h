// A template read by its content, not its name: a ZIP package is read directly; a legacy binary
// Word file or RTF is recognised, refused when it is not a Word document or is protected, and
// converted to .docx by LibreOffice (docx/office) before the package reads it.
#pragma once

#include <string>

#include "docx/package/package.h"

namespace docx {

// Opens the template at path. Anything but a Word document, and every broken, protected or
// hostile package, raises PackageError with a message naming the file.
Package ReadTemplate(const std::string& path, const PackageLimits& limits = {});
// The same for a template already in memory; shownName names it in messages.
Package TemplateFromBytes(std::string bytes, const std::string& shownName,
                          const PackageLimits& limits = {});

}  // namespace docx
