/*
 * Runs LibreOffice headless through RunProcess with a throwaway profile folder to convert
 * documents. LegacyTemplate copies a .docx template under its own stem, converts it to the Word 97
 * format and checks the file's signature. Failures are reported as gtest expectations, so a path
 * is returned even when conversion failed.
 */
#include "tests/support/office_convert.h"

#include <gtest/gtest.h>

#include "tests/support/process_run.h"
#include "tests/support/test_support.h"

namespace testing_support {

namespace fs = std::filesystem;

fs::path ConvertWithLibreOffice(const fs::path& document, const std::string& filter,
                                const std::string& extension, const fs::path& folder) {
  const TempFolder profile;
  const ProcessResult run = RunProcess(
      {"soffice", "-env:UserInstallation=file://" + profile.Path().string(), "--headless",
       "--norestore", "--convert-to", filter, "--outdir", folder.string(), document.string()},
      std::chrono::seconds(180));
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // The expected output is the document's file name with the new extension in the output folder.
  const fs::path converted = folder / document.filename().replace_extension(extension);
  EXPECT_TRUE(fs::exists(converted)) << run.out << run.err;
  return converted;
}

fs::path LegacyTemplate(const fs::path& docxTemplate, const fs::path& folder) {
  const TempFolder source;
  // The copy always ends in .docx, so the converted file is named stem + ".doc" whatever the
  // template's extension was.
  const fs::path docx = source.Path() / (docxTemplate.stem().string() + ".docx");
  fs::copy_file(docxTemplate, docx);
  fs::create_directories(folder);
  const fs::path doc = ConvertWithLibreOffice(docx, "doc:MS Word 97", ".doc", folder);
  // These are the first bytes of the OLE2 compound file signature.
  EXPECT_TRUE(ReadFileBytes(doc).starts_with("\xD0\xCF\x11\xE0")) << "not an OLE2 document";
  return doc;
}

}  // namespace testing_support
