/*
 * Checks the command-line helpers against fixed tables of input and expected output. The helpers
 * split a raw Windows-style command line into arguments, derive the template, filled-document,
 * PDF-copy and expected data-file paths from a given path, and turn an argument list into Options.
 * Each table-driven loop streams the case name or input into the failure message, so a failing row
 * is named. Blocks under _WIN32 or its negation pin what differs by platform: the character set of
 * file names on POSIX, and whether and when --pdf is accepted.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include "text/file_name.h"

namespace {

using app::ParseOptions;
using app::SplitCommandLine;
using app::TemplatePath;
using Args = std::vector<std::string>;

TEST(CommandLine, SplitsAsTheWindowsProgramsDo) {
  struct Case {
    const char* name;
    std::string line;
    Args args;
  };
  // Traced example: in prog a\"b c" the backslash is an ordinary character, so the quote after it
  // opens a quoted span that the final quote closes, giving a\b c as one argument.
  const Case cases[] = {
      {"blanks and controls separate",
       "prog  a\tb\x01"
       "c",
       {"prog", "a", "b", "c"}},
      {"quotes keep blanks and are dropped",
       "prog \"C:\\My Files\\plan.txt\" 1",
       {"prog", "C:\\My Files\\plan.txt", "1"}},
      {"quote inside an argument", "prog ab\"c d\"e", {"prog", "abc de"}},
      {"no escape character", "prog a\\\"b c\"", {"prog", "a\\b c"}},
      {"leading empty pair is skipped", "prog \"\" data.txt", {"prog", "data.txt"}},
      {"empty pair inside an argument adds nothing", "prog a\"\"b", {"prog", "ab"}},
      {"unclosed quote runs to the end", "prog \"a b", {"prog", "a b"}},
      {"lone quote at the end ends the list", "prog a \"", {"prog", "a"}},
      {"high bytes belong to the argument",
       "prog \xC4\xE0\xED\xED\xFB\xE5.txt",
       {"prog", "\xC4\xE0\xED\xED\xFB\xE5.txt"}},
      {"empty line", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.name;
}

TEST(CommandLine, TemplatePathReplacesTheLastThreeCharacters) {
  // The expected results replace the last three characters with doc, whatever they are: plan.data
  // keeps its .d and becomes plan.ddoc, and a name of three characters or fewer, even an empty
  // one, becomes just doc.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Work\\plan.txt", "C:\\Work\\plan.doc"},
      {"plan.data", "plan.ddoc"},
      {"plan.TXT", "plan.doc"},
      {"abc", "doc"},
      {"", "doc"},
  };
  for (const auto& [data, templ] : cases) EXPECT_EQ(TemplatePath(data), templ) << data;
}

// On POSIX a file name is bytes in the locale's character set, or in none; on Windows the
// programs take names in the system's ANSI code page, whatever code page is named.
#ifndef _WIN32
TEST(CommandLine, TemplatePathCutsCharactersOfTheNamesCharacterSet) {
  const text::CodePage utf8("UTF-8");
  const text::CodePage cp1251("WINDOWS-1251");
  // The same Windows-1251 bytes give the same result under UTF-8 and under Windows-1251. Under
  // UTF-8 they do not decode, so three bytes are cut; under Windows-1251 three characters are cut.
  // In a.t😄x the last three characters are t, the emoji and x, leaving a.
  const struct {
    const char* name;
    const text::CodePage& charset;
    std::string data;
    std::string templ;
  } cases[] = {
      {"Cyrillic extension in UTF-8", utf8, "/d/план.тхт", "/d/план.doc"},
      {"a character beyond the BMP is one", utf8, "a.t\xF0\x9F\x93\x84x", "a.doc"},
      {"three characters and no more", utf8, "абв", "doc"},
      {"a Windows-1251 name, not UTF-8: bytes", utf8, "\xCF\xEB\xE0\xED.\xF2\xF5\xF2",
       "\xCF\xEB\xE0\xED.doc"},
      {"the same name in its own code page", cp1251, "\xCF\xEB\xE0\xED.\xF2\xF5\xF2",
       "\xCF\xEB\xE0\xED.doc"},
      {"ASCII", utf8, "plan.txt", "plan.doc"},
  };
  for (const auto& c : cases) EXPECT_EQ(TemplatePath(c.data, c.charset), c.templ) << c.name;
}

TEST(CommandLine, FileNamesKeepTheirBytesThroughUtf16) {
  const text::CodePage utf8("UTF-8");
  // The third name starts a two-byte UTF-8 sequence with an invalid continuation byte; each name,
  // valid or not, must come back byte for byte from UTF-16.
  for (const std::string name : {"/d/план.doc", "/d/\xCF\xEB\xE0\xED.doc", "/d/\xD0\xCF.doc"}) {
    const std::u16string wide = text::FileNameToUtf16(utf8, name);
    EXPECT_EQ(text::FileNameFromUtf16(utf8, wide), name) << name;
  }
  // Only a name that decodes cleanly has plain text as its UTF-16 form.
  EXPECT_EQ(text::FileNameToUtf16(utf8, "/d/план.doc"), u"/d/план.doc");
}
#endif

TEST(CommandLine, FilledDocumentPathFollowsTheTemplate) {
  // In every case the template's last three characters are replaced by filled.docx, e.g. plan.doc
  // gives plan.filled.docx and doc alone gives filled.docx.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Work\\plan.doc", "C:\\Work\\plan.filled.docx"},
      {"/data/дом 1.doc", "/data/дом 1.filled.docx"},
      {"doc", "filled.docx"},
  };
  for (const auto& [templ, output] : cases)
    EXPECT_EQ(app::FilledDocumentPath(templ), output) << templ;
}

TEST(CommandLine, PdfCopyPathTakesTheOutputsNameWithPdf) {
  // An extension is looked for only in the last path component: out.d/plan and C:\Work.1\plan have
  // none there, so .pdf is appended, and the leading-dot name .docx is also treated as having
  // none.
  const std::pair<const char*, const char*> cases[] = {
      {"/data/plan.filled.docx", "/data/plan.filled.pdf"},
      {"out/plan", "out/plan.pdf"},
      {"out.d/plan", "out.d/plan.pdf"},
      {"C:\\Work.1\\plan", "C:\\Work.1\\plan.pdf"},
      {"/data/.docx", "/data/.docx.pdf"},
      {"plan.pdf", "plan.pdf"},  // the filled document itself: refused when saved
  };
  for (const auto& [output, pdf] : cases) EXPECT_EQ(app::PdfCopyPath(output), pdf) << output;
}

// The data file that a document given in its place stands for; none when the name says no more
// than the name given (in another case too, which is one file on Windows).
TEST(CommandLine, ExpectedDataFileIsTheDocumentsNameWithTxt) {
  // C:\Work\plan.filled.docx drops both .filled and .docx. The result is empty when the name has
  // no extension or already is its own .txt name in any mix of case.
  const std::pair<const char*, const char*> cases[] = {
      {"/data/план.docx", "/data/план.txt"},
      {"C:\\Work\\plan.filled.docx", "C:\\Work\\plan.txt"},
      {"out.d/plan", ""},
      {"/data/plan.txt", ""},
      {"C:\\WORK\\PLAN.TXT", ""},
      {"plan.Txt", ""},
  };
  for (const auto& [document, expected] : cases) {
    EXPECT_EQ(app::ExpectedDataFile(document), expected) << document;
  }
}

// The PDF copy is made of the embedded engine's filled document: a run that writes none, or
// another office's, takes no --pdf.
TEST(CommandLine, PdfOnlyWhereTheEngineWritesTheDocument) {
#ifdef _WIN32
  // On Windows every --pdf is refused. The try block checks that the message names PDF/A, while
  // the loop below checks only the exception type.
  const std::vector<std::vector<std::string>> refused = {{"--pdf"}, {"--pdf", "--engine=docx"}};
  try {
    ParseOptions({"housefill", "--pdf", "plan.txt"});
    ADD_FAILURE() << "--pdf taken on Windows";
  } catch (const app::UsageError& e) {
    EXPECT_NE(std::string(e.what()).find("ISO 19005-1 compliant (PDF/A)"), std::string::npos)
        << e.what();
  }
#else
  // On POSIX --pdf is refused with --check, with --trace or with the writer engine, and accepted
  // with the default or docx engine, with or without --force.
  const std::vector<std::vector<std::string>> refused = {
      {"--pdf", "--check"}, {"--trace", "--pdf"}, {"--pdf", "--engine=writer"}};
  EXPECT_TRUE(ParseOptions({"housefill", "--pdf", "plan.txt"}).pdf);
  EXPECT_TRUE(ParseOptions({"housefill", "--engine=docx", "--pdf", "--force", "plan.txt"}).pdf);
#endif
  // Each refused option set goes between the program name and a data path, so only the options
  // differ from a valid call.
  for (const std::vector<std::string>& options : refused) {
    std::vector<std::string> args = {"housefill"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("plan.txt");
    EXPECT_THROW(ParseOptions(args), app::UsageError) << testing::PrintToString(options);
  }
}

TEST(CommandLine, OptionsAreTakenOutBeforeTheArguments) {
  // Options may follow positional arguments: the first non-option becomes dataPath and the second
  // optionFlag, and no assertion checks the third, x.
  const app::Options o =
      ParseOptions({"housefill", "--trace", "data.txt", "--codepage=UTF-8", "1", "x"});
  EXPECT_EQ(o.engine, app::Engine::kTrace);
  EXPECT_EQ(o.codePage, "UTF-8");
  EXPECT_EQ(o.dataPath, "data.txt");
  EXPECT_EQ(o.optionFlag, "1");

  // After "--" nothing is an option.
  const app::Options ended = ParseOptions({"housefill", "--strict", "--", "--plan.txt", "--help"});
  EXPECT_TRUE(ended.strict);
  EXPECT_FALSE(ended.help);
  EXPECT_EQ(ended.dataPath, "--plan.txt");
  EXPECT_EQ(ended.optionFlag, "--help");
  EXPECT_TRUE(ParseOptions({"housefill", "--check", "plan.txt"}).check);

  // With no arguments the paths stay empty and the engine stays the default.
  const app::Options none = ParseOptions({"flatfill"});
  EXPECT_EQ(none.dataPath, "");
  EXPECT_EQ(none.optionFlag, "");
  EXPECT_EQ(none.engine, app::Engine::kDefault);
}

TEST(CommandLine, BadOptionsAreUsageErrors) {
  // An unknown option, an empty or missing --codepage value and an unknown engine name are each
  // refused.
  for (const char* bad : {"--bogus", "--codepage=", "--engine=word", "--codepage"}) {
    EXPECT_THROW(ParseOptions({"objectfill", bad, "data.txt"}), app::UsageError) << bad;
  }
  // A single dash is no option: it is an argument like any other.
  EXPECT_EQ(ParseOptions({"objectfill", "-x"}).dataPath, "-x");
}

}  // namespace
