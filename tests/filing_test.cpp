// What a filing needs beside the fill: the PDF/A copy of the filled document (--pdf), and a
// legacy template converted once, then taken from the user's cache. The tests that need
// LibreOffice or poppler's tools are skipped where they are missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

#include "tests/support/docx_fixture.h"
#include "tests/support/example_expectations.h"
#include "tests/support/office_convert.h"
#include "tests/support/process_run.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_support.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// The text without any white space: a PDF's text layer breaks a cell's text into lines.
std::string Squeezed(const std::string& text) {
  std::string squeezed;
  for (unsigned char c : text) {
    if (std::isspace(c) == 0) squeezed += static_cast<char>(c);
  }
  return squeezed;
}

// The words of a text, each also cut after its hyphens: the text layer keeps each line of a
// table row together, the cells side by side, so a cell's text of several lines is found only
// word by word, and a line may break after a hyphen.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    for (size_t start = 0; start < word.size();) {
      const size_t hyphen = word.find('-', start);
      const size_t end = hyphen == std::string::npos ? word.size() : hyphen + 1;
      words.push_back(word.substr(start, end - start));
      start = end;
    }
  }
  return words;
}

// The emb column of each font pdffonts lists ("yes" or "no"), by the header's columns.
std::vector<std::string> FontsEmbedded(const std::string& listing) {
  std::istringstream lines(listing);
  std::string header;
  std::string rule;
  std::getline(lines, header);
  std::getline(lines, rule);
  const size_t column = header.find(" emb ");
  std::vector<std::string> embedded;
  for (std::string line; std::getline(lines, line);) {
    if (column != std::string::npos && line.size() > column + 4) {
      embedded.push_back(Squeezed(line.substr(column + 1, 3)));
    }
  }
  return embedded;
}

// The example's template and data file copied into a folder of the test's own, with the
// user's cache there too.
class Filing : public testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("soffice")) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  }
  const Example example = BundledExamples(TodayUtf8())[0];
  TempFolder folder;
  const ScopedEnv cache{"XDG_CACHE_HOME", (folder.Path() / "cache").string()};
  const fs::path dataFile = CopyExample();
  const fs::path filled = folder.Path() / "house.filled.docx";
  const fs::path pdf = folder.Path() / "house.filled.pdf";

 private:
  fs::path CopyExample() const {
    const fs::path data = folder.Path() / "house.txt";
    fs::copy_file(ExamplesFolder() / example.dataFile, data);
    fs::copy_file(TemplateOf(ExamplesFolder() / example.dataFile), TemplateOf(data));
    return data;
  }
};

class PdfCopy : public Filing, public testing::WithParamInterface<size_t> {};

TEST_P(PdfCopy, IsPdfAWithEveryFontEmbeddedAndEveryValueInItsText) {
  for (const char* tool : {"pdfinfo", "pdffonts", "pdftotext"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " (poppler-utils) is not installed";
  }
  const Example bundled = BundledExamples(TodayUtf8())[GetParam()];
  const fs::path output = folder.Path() / (bundled.program + ".docx");
  const ProcessResult run = FillExample(bundled, ExamplesFolder() / bundled.dataFile,
                                        {"--pdf", "--output=" + output.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const fs::path copy = folder.Path() / (bundled.program + ".pdf");
  EXPECT_NE(run.out.find(copy.string()), std::string::npos) << run.out;
  ExpectFilled(bundled, output);

  const ProcessResult meta = RunProcess({"pdfinfo", "-meta", copy.string()});
  EXPECT_NE(meta.out.find("<pdfaid:part>2</pdfaid:part>"), std::string::npos) << meta.out;
  const std::vector<std::string> fonts = FontsEmbedded(RunProcess({"pdffonts", copy.string()}).out);
  EXPECT_FALSE(fonts.empty());
  EXPECT_TRUE(std::all_of(fonts.begin(), fonts.end(), [](const auto& e) { return e == "yes"; }))
      << RunProcess({"pdffonts", copy.string()}).out;
  const std::string text = Squeezed(RunProcess({"pdftotext", "-raw", copy.string(), "-"}).out);
  for (const ExpectedText& expected : bundled.texts) {
    if (expected.text.empty()) continue;
    for (const std::string& word : Words(expected.text)) {
      EXPECT_NE(text.find(word), std::string::npos)
          << bundled.program << ": " << expected.where << " \"" << expected.text << "\": " << word;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Bundled, PdfCopy, testing::Values(0, 1, 2),
                         [](const testing::TestParamInfo<size_t>& info) {
                           return BundledExamples("")[info.param].program;
                         });

TEST_F(Filing, ExistingPdfIsReplacedOnlyWithForce) {
  WriteFileBytes(pdf, "my own");
  const ProcessResult kept = FillExample(example, dataFile, {"--pdf"});
  EXPECT_EQ(kept.status, 6) << kept.err;
  EXPECT_NE(kept.err.find("--force"), std::string::npos) << kept.err;
  EXPECT_EQ(ReadFileBytes(pdf), "my own");
  EXPECT_TRUE(fs::exists(filled)) << "the filled document is written all the same";

  const ProcessResult forced = FillExample(example, dataFile, {"--pdf", "--force"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_TRUE(ReadFileBytes(pdf).starts_with("%PDF-"));
  // Nothing temporary is left beside them, and the user's cache holds only the office profile
  // that the programs keep for the next copy.
  EXPECT_EQ(FileNamesIn(folder.Path()),
            (std::vector<std::string>{"cache", "house.doc", "house.filled.docx", "house.filled.pdf",
                                      "house.txt"}));
  EXPECT_EQ(FileNamesIn(folder.Path() / "cache" / "fillprograms"),
            std::vector<std::string>{"office-profile"});
}

TEST_F(Filing, PdfNeverReplacesAnInputOrTheFilledDocument) {
  // A data file named house.pdf fills house.doc by the path rule.
  const fs::path pdfData = folder.Path() / "house.pdf";
  fs::copy_file(dataFile, pdfData);
  fs::create_symlink(TemplateOf(dataFile), folder.Path() / "link.pdf");
  struct Case {
    const char* name;
    fs::path data;
    std::string output;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"the data file", pdfData, "house.docx", "the data file itself"},
      {"the template through a link", dataFile, "link.docx", "the template itself"},
      {"the filled document", dataFile, "out.pdf", "would replace the filled document"},
  };
  const std::string templateBefore = ReadFileBytes(TemplateOf(dataFile));
  const std::string dataBefore = ReadFileBytes(pdfData);
  for (const Case& c : cases) {
    const ProcessResult run = FillExample(
        example, c.data, {"--pdf", "--force", "--output=" + (folder.Path() / c.output).string()});
    EXPECT_EQ(run.status, 6) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find(c.refusal), std::string::npos) << c.name << ": " << run.err;
  }
  EXPECT_EQ(ReadFileBytes(TemplateOf(dataFile)), templateBefore);
  EXPECT_EQ(ReadFileBytes(pdfData), dataBefore);
}

// LibreOffice writes nothing into the user's home or XDG folders, nor into the current folder
// when such a folder's name is relative: its whole environment is in its private run folder,
// also when the temporary folder's name is Cyrillic under a locale of ASCII (a batch job's).
TEST_F(Filing, LibreOfficeWritesNothingOutsideItsRunFolder) {
  const fs::path home = folder.Path() / "home";
  const fs::path current = folder.Path() / "current";
  const fs::path temporary = folder.Path() / "временные файлы";
  for (const fs::path& made : {home, current, temporary}) fs::create_directories(made);
  const ScopedEnv tmpdir("TMPDIR", temporary.string());
  const ScopedEnv locale("LC_ALL", "C");
  const ScopedEnv homeVariable("HOME", home.string());
  const ScopedEnv relativeCache("XDG_CACHE_HOME", "cache");
  const ScopedEnv config("XDG_CONFIG_HOME", (home / ".config").string());
  const ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  const fs::path before = fs::current_path();
  fs::current_path(current);
  const ProcessResult run = FillExample(
      example, dataFile, {"--pdf", "--output=" + (folder.Path() / "out.docx").string()});
  fs::current_path(before);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(folder.Path() / "out.pdf"));
  EXPECT_TRUE(fs::is_empty(temporary));
  // The programs' own cache keeps the office profile for the next copy, and nothing else.
  const fs::path kept = home / ".cache" / "fillprograms" / "office-profile";
  EXPECT_TRUE(fs::is_regular_file(kept / "files"));
  for (const fs::path& watched : {home, current}) {
    std::vector<std::string> written;
    for (auto entry = fs::recursive_directory_iterator(watched);
         entry != fs::recursive_directory_iterator(); ++entry) {
      if (entry->path() == kept) {
        entry.disable_recursion_pending();
      } else if (entry->path() != home / ".cache" && entry->path() != kept.parent_path()) {
        written.push_back(entry->path().string());
      }
    }
    EXPECT_TRUE(written.empty()) << testing::PrintToString(written);
  }
}

// A soffice on the PATH that counts its starts, then runs the real one.
class CountedOffice {
 public:
  explicit CountedOffice(const fs::path& folder)
      : bin_(folder / "bin"), count_(folder / "soffice-starts") {
    fs::create_directories(bin_);
    const std::string real = FoundOnPath("soffice");
    WriteFileBytes(bin_ / "soffice", "#!/bin/sh\necho \"$*\" >> '" + count_.string() + "'\nexec '" +
                                         real + "' \"$@\"\n");
    fs::permissions(bin_ / "soffice", fs::perms::owner_all);
  }
  // The starts so far.
  size_t Starts() const {
    const std::string log = ReadFileBytes(count_);
    return static_cast<size_t>(std::count(log.begin(), log.end(), '\n'));
  }
  std::string Path() const { return bin_.string() + ":" + std::getenv("PATH"); }

 private:
  fs::path bin_;
  fs::path count_;
};

TEST_F(Filing, LegacyTemplateIsConvertedOnceThenTakenFromTheCache) {
  LegacyTemplate(TemplateOf(ExamplesFolder() / example.dataFile), folder.Path() / "legacy");
  fs::copy_file(folder.Path() / "legacy" / "house.doc", TemplateOf(dataFile),
                fs::copy_options::overwrite_existing);
  const CountedOffice office(folder.Path());
  const ScopedEnv path("PATH", office.Path());

  const ProcessResult first = FillExample(example, dataFile, {});
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_GE(office.Starts(), 1u);
  const size_t starts = office.Starts();
  const fs::path entries = folder.Path() / "cache" / "fillprograms";
  EXPECT_EQ(fs::status(entries).permissions(), fs::perms::owner_all);
  for (const auto& entry : fs::directory_iterator(entries)) {
    // The office profile kept beside the conversions is a folder of the user's alone.
    EXPECT_EQ(entry.status().permissions(), entry.path().filename() == "office-profile"
                                                ? fs::perms::owner_all
                                                : fs::perms::owner_read | fs::perms::owner_write)
        << entry.path();
  }

  // A second fill, and a check, start no office.
  const ProcessResult second = FillExample(example, dataFile, {"--force"});
  ASSERT_EQ(second.status, 0) << second.err;
  ExpectFilled(example, filled);
  const ProcessResult check = FillExample(example, dataFile, {"--check"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(office.Starts(), starts);

  // A damaged entry is converted again, with a note.
  for (const auto& entry : fs::directory_iterator(entries)) {
    if (entry.path().extension() == ".conversion") {
      const std::string bytes = ReadFileBytes(entry.path());
      WriteFileBytes(entry.path(), bytes.substr(0, bytes.size() - 100));
    }
  }
  const ProcessResult damaged = FillExample(example, dataFile, {"--force"});
  ASSERT_EQ(damaged.status, 0) << damaged.err;
  EXPECT_NE(damaged.err.find("converted again"), std::string::npos) << damaged.err;
  EXPECT_GT(office.Starts(), starts);
  ExpectFilled(example, filled);

  // A changed template (the same one as RTF) converts anew.
  const fs::path rtf =
      ConvertWithLibreOffice(TemplateOf(dataFile), "rtf", ".rtf", folder.Path() / "rtf");
  fs::copy_file(rtf, TemplateOf(dataFile), fs::copy_options::overwrite_existing);
  const size_t beforeChange = office.Starts();
  const ProcessResult changed = FillExample(example, dataFile, {"--force"});
  ASSERT_EQ(changed.status, 0) << changed.err;
  EXPECT_GT(office.Starts(), beforeChange);
}

// Without LibreOffice the filled document is written all the same; the status says the copy
// could not be made.
TEST(PdfWithoutOffice, WritesTheDocumentAndEndsWithStatus3) {
  const Example example = BundledExamples(TodayUtf8())[2];
  const TempFolder folder;
  const fs::path output = folder.Path() / "object.docx";
  const ScopedEnv path("PATH", (folder.Path() / "no-such-folder").string());
  const ProcessResult run = FillExample(example, ExamplesFolder() / example.dataFile,
                                        {"--pdf", "--output=" + output.string()});
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("soffice"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(output.string()), std::string::npos) << run.err;
  ExpectFilled(example, output);
  EXPECT_FALSE(fs::exists(folder.Path() / "object.pdf"));
}

TEST(PdfRefused, WhereNoDocumentOfTheEngineIsWritten) {
  const Example example = BundledExamples(TodayUtf8())[0];
  for (const char* other : {"--check", "--trace", "--engine=writer"}) {
    const ProcessResult run =
        FillExample(example, ExamplesFolder() / example.dataFile, {"--pdf", other});
    EXPECT_EQ(run.status, 2) << other << ": " << run.err;
    EXPECT_NE(run.err.find("--pdf"), std::string::npos) << other << ": " << run.err;
    EXPECT_TRUE(run.out.empty()) << other << ": " << run.out;
  }
}

}  // namespace
}  // namespace testing_support
