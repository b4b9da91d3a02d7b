// Documents converted by LibreOffice for the tests: the legacy templates that users keep, the
// text that LibreOffice reads from a filled document.
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

// Converts a document with soffice into folder, with a private profile so that no user's
// LibreOffice settings take part; returns the converted file's path (gtest failures when
// soffice fails).
std::filesystem::path ConvertWithLibreOffice(const std::filesystem::path& document,
                                             const std::string& filter,
                                             const std::string& extension,
                                             const std::filesystem::path& folder);

// The example's .docx template saved by LibreOffice as a Word 97-2003 binary document in
// folder, named as the data file's template.
std::filesystem::path LegacyTemplate(const std::filesystem::path& docxTemplate,
                                     const std::filesystem::path& folder);

}  // namespace testing_support
