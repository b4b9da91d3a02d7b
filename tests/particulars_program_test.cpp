// The particulars as a user meets them: --check lists each that fails and exits 1, a fill
// writes the value as given and warns at its end (status 0, or 7 with --strict), and the
// bundled examples are clean; a value that gives none, or passes with a note, makes no status.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/filled_document.h"
#include "tests/support/process_run.h"
#include "tests/support/test_support.h"
#include "text/code_page.h"

namespace {

namespace fs = std::filesystem;

using testing_support::RunProgram;

// An example's data file with one particular written otherwise.
struct ProgramCase {
  const char* name;
  const char* program;
  const char* example;   // examples/NAME/NAME.txt and .doc
  const char* codePage;  // --codepage, the data file converted to it; nullptr: Windows-1251
  const char* given;     // a particular of the example's data file, as given
  const char* written;   // what stands there instead, in that code page
  // The line that --check and the fill print of it, in UTF-8 (the tests' console); nullptr when
  // nothing is said.
  const char* finding;
  bool fails;  // a failure, not a note: --check ends with 1, --strict with 7
};

const ProgramCase kCases[] = {
    {"snils_mistyped", HOUSEFILL, "house", nullptr, "123-456-789 64", "123-456-789 46",
     "line 15: the SNILS 123-456-789 46 fails its check number (it would be 64)", true},
    {"inn_mistyped", FLATFILL, "flat", nullptr, "7701234560", "7701234567",
     "line 5: the INN 7701234567 fails its check digit (it would be 0)", true},
    {"cadastral_number_mistyped", OBJECTFILL, "object", nullptr, "50:21:0110203:745",
     "50:21:011023:745:1",
     "line 1: 50:21:011023:745:1 is not a cadastral number (it has four parts between colons, "
     "AA:BB:CCCCCC:N)",
     true},
    {"em_dash_for_none", HOUSEFILL, "house", nullptr, "77:01:0001001:1234", "\x97", nullptr, false},
    {"en_dash_for_none", HOUSEFILL, "house", nullptr, "77:01:0001001:1234", "\x96", nullptr, false},
    {"em_dash_for_none_in_utf8", HOUSEFILL, "house", "UTF-8", "77:01:0001001:1234", "\xE2\x80\x94",
     nullptr, false},
    // The bytes of an em dash in UTF-8 are three letters in Windows-1251.
    {"utf8_em_dash_in_windows_1251", HOUSEFILL, "house", nullptr, "77:01:0001001:1234",
     "\xE2\x80\x94",
     "line 19: \xD0\xB2\xD0\x82\xE2\x80\x9D is not a cadastral number (it has four parts "
     "between colons, AA:BB:CCCCCC:N)",
     true},
    {"snils_padded", HOUSEFILL, "house", nullptr, "123-456-789 64", " 123-456-789 64 ", nullptr,
     false},
    {"cadastral_number_padded", OBJECTFILL, "object", nullptr, "50:21:0110203:745",
     "50:21:0110203:745  ", nullptr, false},
    {"snils_with_blanks_only", FLATFILL, "flat", nullptr, "987-654-321 83", "987 654 321 83",
     "line 15: note: the SNILS 987 654 321 83 passes its check, but it is customarily written "
     "987-654-321 83 (hyphens between the groups, a plain blank before the check number)",
     false},
    // A tab is a blank; the message shows it, as it shows every control.
    {"snils_with_a_tab", FLATFILL, "flat", nullptr, "987-654-321 83", "987-654-321\t83",
     "line 15: note: the SNILS 987-654-321<U+0009>83 passes its check, but it is customarily "
     "written 987-654-321 83 (hyphens between the groups, a plain blank before the check number)",
     false},
    {"snils_with_no_break_space", FLATFILL, "flat", nullptr, "987-654-321 83",
     "987-654-321\xA0"
     "83",
     "line 15: note: the SNILS 987-654-321\xC2\xA0"
     "83 passes its check, but it is customarily "
     "written 987-654-321 83 (hyphens between the groups, a plain blank before the check number)",
     false},
    {"no_break_space_after_cadastral_number", OBJECTFILL, "object", nullptr, "50:21:0110203:745",
     "50:21:0110203:745\xA0",
     "line 1: 50:21:0110203:745\xC2\xA0 holds a no-break space where the number has none", true},
    {"snils_of_zeros", HOUSEFILL, "house", nullptr, "123-456-789 64", "000-000-000 00",
     "line 15: 000-000-000 00 is a placeholder of zeros, not a number", true},
    {"inn_of_zeros", FLATFILL, "flat", nullptr, "7701234560", "0000000000",
     "line 5: 0000000000 is a placeholder of zeros, not a number", true},
    {"ogrn_of_zeros", FLATFILL, "flat", nullptr, "1027700123450", "0000000000000",
     "line 6: 0000000000000 is a placeholder of zeros, not a number", true},
    {"cadastral_number_of_zeros", HOUSEFILL, "house", nullptr, "77:01:0001001:1234",
     "00:00:000000:0", "line 19: 00:00:000000:0 is a placeholder of zeros, not a number", true},
};

void PrintTo(const ProgramCase& c, std::ostream* os) {
  *os << c.name;
}

const char* CodePageName(const ProgramCase& c) {
  return c.codePage != nullptr ? c.codePage : "WINDOWS-1251";
}

std::string FromWindows1251(const std::string& bytes, const char* codePage) {
  return text::CodePage(codePage).FromUtf16(text::CodePage("WINDOWS-1251").ToUtf16(bytes));
}

class ParticularsInAProgram : public testing::TestWithParam<ProgramCase> {};

TEST_P(ParticularsInAProgram, CheckFillAndStrictSayTheSameAndTheValueIsWrittenAsGiven) {
  const ProgramCase& c = GetParam();
  const std::string example = std::string(FILL_EXAMPLES_DIR) + "/" + c.example + "/" + c.example;
  std::vector<std::string> options;
  if (c.codePage != nullptr) options.push_back(std::string("--codepage=") + c.codePage);
  std::string data =
      FromWindows1251(testing_support::ReadFileBytes(example + ".txt"), CodePageName(c));
  const testing_support::TempFile original("example.txt", data);
  fs::copy_file(example + ".doc", original.Path().parent_path() / "example.doc");
  const size_t at = data.find(c.given);
  ASSERT_NE(at, std::string::npos);
  data.replace(at, std::string(c.given).size(), c.written);
  const testing_support::TempFile file("plan.txt", data);
  const fs::path folder = file.Path().parent_path();
  fs::copy_file(example + ".doc", folder / "plan.doc");
  const auto run = [&](const testing_support::TempFile& dataFile, std::vector<std::string> more) {
    more.insert(more.begin(), options.begin(), options.end());
    more.insert(more.end(), {dataFile.PathString(), "1"});
    return RunProgram(c.program, more);
  };

  // The bundled example passes.
  const testing_support::ProcessResult clean = run(original, {"--check"});
  EXPECT_EQ(clean.status, 0) << clean.out << clean.err;

  const testing_support::ProcessResult check = run(file, {"--check"});
  EXPECT_EQ(check.status, c.fails ? 1 : 0) << check.out << check.err;
  const std::string verdict = "every value of " + file.PathString() + " would find its place in " +
                              (folder / "plan.doc").string();
  if (c.finding == nullptr) {
    EXPECT_EQ(check.out, verdict + "\n");
  } else {
    EXPECT_NE(check.out.find(std::string(c.finding) + "\n"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find(verdict + (c.fails ? ", but 1 particular fails its check\n" : "\n")),
              std::string::npos)
        << check.out;
  }
  EXPECT_FALSE(fs::exists(folder / "plan.filled.docx"));

  const testing_support::ProcessResult fill = run(file, {});
  EXPECT_EQ(fill.status, 0) << fill.err;
  const std::string name = fs::path(c.program).filename().string();
  if (c.finding == nullptr) {
    EXPECT_EQ(fill.err, "");
  } else {
    EXPECT_NE(fill.err.find(name + ": " + c.finding + "\n"), std::string::npos) << fill.err;
    const std::string failing =
        "1 particular of " + file.PathString() + " fails its check; it is written as given\n";
    EXPECT_EQ(fill.err.find(failing) != std::string::npos, c.fails) << fill.err;
  }
  // The value stands in the document as the data file gives it.
  const std::string writtenUtf8 =
      text::Utf16ToUtf8(text::CodePage(CodePageName(c)).ToUtf16(c.written));
  const testing_support::FilledDocument document(folder / "plan.filled.docx");
  bool written = false;
  for (const pugi::xml_node& p : document.Paragraphs()) {
    written = written || testing_support::Text(p).find(writtenUtf8) != std::string::npos;
  }
  EXPECT_TRUE(written) << writtenUtf8;

  const testing_support::ProcessResult strict = run(file, {"--strict", "--force"});
  EXPECT_EQ(strict.status, c.fails ? 7 : 0) << strict.err;
}

INSTANTIATE_TEST_SUITE_P(EachSpelling, ParticularsInAProgram, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ProgramCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
