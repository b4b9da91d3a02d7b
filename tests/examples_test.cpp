// The three programs run as a user runs them, on the bundled examples, with the embedded engine;
// the filled documents are read back part by part.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/exit_status.h"
#include "tests/support/docx_fixture.h"
#include "tests/support/example_expectations.h"
#include "tests/support/filled_document.h"
#include "tests/support/process_run.h"
#include "tests/support/test_support.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// Members are initialised in declaration order: example first, then dataFile and output, which
// both read it; each test gets its own temporary folder.
class ExampleFill : public testing::TestWithParam<size_t> {
 protected:
  const Example example = BundledExamples(TodayUtf8())[GetParam()];
  const fs::path dataFile = ExamplesFolder() / example.dataFile;
  TempFolder folder;
  const fs::path output = folder.Path() / (example.program + ".filled.docx");
};

TEST_P(ExampleFill, WritesEveryValueInItsPlaceAndLeavesTheTemplateAlone) {
  // Read before the run, so the last check can show that filling left the template's bytes
  // untouched.
  const std::string templateBefore = ReadFileBytes(TemplateOf(dataFile));
  const ProcessResult run = FillExample(example, dataFile, {"--output=" + output.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  ExpectFilled(example, output);
  ExpectConformant(TemplateOf(dataFile), output);
  EXPECT_EQ(ReadFileBytes(TemplateOf(dataFile)), templateBefore);
}

TEST_P(ExampleFill, KeepsAnExistingOutputUnlessForced) {
  ASSERT_EQ(FillExample(example, dataFile, {"--output=" + output.string()}).status, 0);
  // The user has edited the filled document since.
  std::ofstream(output, std::ios::binary | std::ios::trunc) << "the user's own edits";

  // Without --force a second fill must fail with kExitOutput, name the output file and the option,
  // and leave the user's bytes as they are.
  const ProcessResult refused = FillExample(example, dataFile, {"--output=" + output.string()});
  EXPECT_EQ(refused.status, app::kExitOutput);
  EXPECT_NE(refused.err.find(output.filename().string()), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
  EXPECT_EQ(ReadFileBytes(output), "the user's own edits");

  // With --force the same run replaces the edited file and fills it in full again.
  const ProcessResult forced =
      FillExample(example, dataFile, {"--force", "--output=" + output.string()});
  ASSERT_EQ(forced.status, 0) << forced.err;
  ExpectFilled(example, output);
  ExpectConformant(TemplateOf(dataFile), output);
}

TEST_P(ExampleFill, FillsBesideADataFileInACyrillicFolder) {
  // A folder name with Cyrillic letters, spaces, an em dash and a comma; both the data file and
  // its template are copied into it.
  const fs::path place = folder.Path() / "Технический план — ул. Садовая, 8";
  fs::create_directories(place);
  const fs::path data = place / dataFile.filename();
  fs::copy_file(dataFile, data);
  fs::copy_file(TemplateOf(dataFile), TemplateOf(data));

  // No --output is given, so the program picks the default output beside the data file.
  const ProcessResult run = FillExample(example, data, {});
  ASSERT_EQ(run.status, 0) << run.err;
  // The default output: the template's path less "doc", followed by "filled.docx".
  const fs::path filled = place / (dataFile.stem().string() + ".filled.docx");
  ASSERT_TRUE(fs::exists(filled)) << run.out << run.err;
  ExpectFilled(example, filled);
  ExpectConformant(TemplateOf(data), filled);
}

// Three instances, one per bundled example; only the program name is read from the list, and it
// becomes the test's name.
INSTANTIATE_TEST_SUITE_P(Bundled, ExampleFill, testing::Values(0, 1, 2),
                         [](const testing::TestParamInfo<size_t>& info) {
                           return BundledExamples("")[info.param].program;
                         });

// The third cell of the Mp row: "M", a subscript "t", then " = " and value 3 in normal position.
TEST(ObjectExample, TypesTheMpLabelWithASubscriptT) {
  const Example example = BundledExamples(TodayUtf8())[2];
  TempFolder folder;
  const fs::path output = folder.Path() / "object.filled.docx";
  ASSERT_EQ(
      FillExample(example, ExamplesFolder() / example.dataFile, {"--output=" + output.string()})
          .status,
      0);
  ExpectConformant(TemplateOf(ExamplesFolder() / example.dataFile), output);
  const FilledDocument document(output);
  // Cell(2, 2, 3) is read as table 2, row 2, column 3; SplitSubscript separates the subscript runs
  // from the normal text, so the label must be the t alone, and the rest "M = 0,10".
  const SubscriptSplit label = SplitSubscript(document.Cell(2, 2, 3));
  EXPECT_EQ(label.subscript, "t");
  EXPECT_EQ(label.normal, "M = 0,10");
}

}  // namespace
}  // namespace testing_support
