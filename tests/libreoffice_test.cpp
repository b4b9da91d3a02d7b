// A real word processor reads what the programs write: LibreOffice, headless, where it is
// installed. It also makes the legacy .doc templates that users still keep.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/docx_fixture.h"
#include "tests/support/example_expectations.h"
#include "tests/support/office_convert.h"
#include "tests/support/process_run.h"
#include "tests/support/test_support.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// The document as LibreOffice reads it, as plain UTF-8 text with LF line ends.
std::string TextAsLibreOfficeReadsIt(const fs::path& document) {
  const TempFolder folder;
  std::string text = ReadFileBytes(
      ConvertWithLibreOffice(document, "txt:Text (encoded):UTF8", ".txt", folder.Path()));
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  std::string lf;
  for (char c : text) {
    if (c != '\r') lf += c;
  }
  return lf;
}

class LibreOffice : public testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    if (!OnPath("soffice")) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  }
  const Example example = BundledExamples(TodayUtf8())[GetParam()];
  const fs::path dataFile = ExamplesFolder() / example.dataFile;
  TempFolder folder;
};

TEST_P(LibreOffice, ReadsEveryValueOfTheFilledExample) {
  const fs::path output = folder.Path() / (example.program + ".filled.docx");
  const ProcessResult run = FillExample(example, dataFile, {"--output=" + output.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectConformant(TemplateOf(dataFile), output);

  const std::string text = TextAsLibreOfficeReadsIt(output);
  for (const ExpectedText& expected : example.texts) {
    if (expected.text.empty()) continue;
    EXPECT_NE(text.find(expected.text), std::string::npos)
        << example.program << ": " << expected.where << " \"" << expected.text << "\"";
  }
}

TEST_P(LibreOffice, LegacyDocTemplateFillsLikeTheDocxOne) {
  // LibreOffice saves the example's template as a Word 97-2003 binary document.
  const fs::path legacy = folder.Path() / "legacy";
  const fs::path doc = LegacyTemplate(TemplateOf(dataFile), legacy);
  const fs::path data = legacy / dataFile.filename();
  fs::copy_file(dataFile, data);
  const std::string templateBefore = ReadFileBytes(doc);

  const fs::path output = folder.Path() / (example.program + ".filled.docx");
  const ProcessResult run = FillExample(example, data, {"--output=" + output.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectFilled(example, output);
  EXPECT_EQ(ReadFileBytes(doc), templateBefore);
}

INSTANTIATE_TEST_SUITE_P(Bundled, LibreOffice, testing::Values(0, 1, 2),
                         [](const testing::TestParamInfo<size_t>& info) {
                           return BundledExamples("")[info.param].program;
                         });

}  // namespace
}  // namespace testing_support
