// The particulars as a user meets them: --check lists each that fails and exits 1, a fill
// writes the value as given and warns at its end (status 0, or 7 with --strict), and the
// bundled examples are clean.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/filled_document.h"
#include "tests/support/process_run.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

using testing_support::RunProgram;

struct ProgramCase {
  const char* name;
  const char* program;
  const char* example;  // examples/NAME/NAME.txt and .doc
  const char* given;    // a particular of the example's data file, as given
  const char* wrong;    // the same with one digit mistyped
  const char* finding;  // what the check and the fill say of it
};

const ProgramCase kCases[] = {
    {"house", HOUSEFILL, "house", "123-456-789 64", "123-456-789 46",
     "line 15: the SNILS 123-456-789 46 fails its check number (it would be 64)"},
    {"flat", FLATFILL, "flat", "7701234560", "7701234567",
     "line 5: the INN 7701234567 fails its check digit (it would be 0)"},
    {"object", OBJECTFILL, "object", "50:21:0110203:745", "50:21:011023:745:1",
     "line 1: 50:21:011023:745:1 is not a cadastral number (it has four parts between colons, "
     "AA:BB:CCCCCC:N)"},
};

class ParticularsInAProgram : public testing::TestWithParam<ProgramCase> {};

TEST_P(ParticularsInAProgram, CheckListsTheFailureAndTheFillWritesTheValueAsGiven) {
  const ProgramCase& c = GetParam();
  const std::string examples = FILL_EXAMPLES_DIR;
  const std::string example = examples + "/" + c.example + "/" + c.example;
  // The bundled example passes.
  const testing_support::ProcessResult clean =
      RunProgram(c.program, {"--check", example + ".txt", "1"});
  EXPECT_EQ(clean.status, 0) << clean.out;

  std::string data = testing_support::ReadFileBytes(example + ".txt");
  const size_t at = data.find(c.given);
  ASSERT_NE(at, std::string::npos);
  data.replace(at, std::string(c.given).size(), c.wrong);
  const testing_support::TempFile file("plan.txt", data);
  const fs::path folder = file.Path().parent_path();
  fs::copy_file(example + ".doc", folder / "plan.doc");

  const testing_support::ProcessResult check =
      RunProgram(c.program, {"--check", file.PathString(), "1"});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find(std::string(c.finding) + "\n"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("would find its place in " + (folder / "plan.doc").string() +
                           ", but 1 particular fails its check\n"),
            std::string::npos)
      << check.out;
  EXPECT_FALSE(fs::exists(folder / "plan.filled.docx"));

  const testing_support::ProcessResult fill = RunProgram(c.program, {file.PathString(), "1"});
  EXPECT_EQ(fill.status, 0) << fill.err;
  EXPECT_NE(fill.err.find(std::string(c.program).substr(std::string(c.program).rfind('/') + 1) +
                          ": " + c.finding + "\n"),
            std::string::npos)
      << fill.err;
  EXPECT_NE(fill.err.find("1 particular of " + file.PathString() +
                          " fails its check; it is written as given\n"),
            std::string::npos)
      << fill.err;
  // The value stands in the document as the data file gives it.
  const testing_support::FilledDocument document(folder / "plan.filled.docx");
  bool written = false;
  for (const pugi::xml_node& p : document.Paragraphs()) {
    written = written || testing_support::Text(p).find(c.wrong) != std::string::npos;
  }
  EXPECT_TRUE(written) << c.wrong;

  const testing_support::ProcessResult strict =
      RunProgram(c.program, {"--strict", "--force", file.PathString(), "1"});
  EXPECT_EQ(strict.status, 7) << strict.err;
}

INSTANTIATE_TEST_SUITE_P(EachProgram, ParticularsInAProgram, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ProgramCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
