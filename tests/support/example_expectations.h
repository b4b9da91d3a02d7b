// What a reader must find in each bundled example once it is filled: every value, in its
// paragraph or cell, as the document shows it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/filled_document.h"
#include "tests/support/process_run.h"

namespace testing_support {

// One place of the filled document and the whole text it must read (UTF-8).
struct ExpectedText {
  std::string where;  // e.g. bookmark "KadInFIO", table 2 row 3 column 1
  std::function<std::optional<std::string>(const FilledDocument&)> read;
  std::string text;
};

struct ExpectedRows {
  size_t table;
  size_t rows;
};

struct Example {
  std::string program;   // "housefill"
  std::string dataFile;  // the data file's name inside examples/, e.g. "house/house.txt"
  std::vector<std::string> optionFlag;  // the second argument, when the program takes one
  std::vector<ExpectedText> texts;
  std::vector<ExpectedRows> rowCounts;
};

// The three examples as examples/ holds them; `today` is the short date the run writes.
std::vector<Example> BundledExamples(const std::string& today);

// The folder that holds the bundled examples.
std::filesystem::path ExamplesFolder();

// Today's short date as the programs write it, in UTF-8.
std::string TodayUtf8();

// The template beside a data file: the same path with "doc" for "txt".
std::filesystem::path TemplateOf(const std::filesystem::path& dataFile);

// Runs the example's program as a user would: options, the data file, the option flag.
ProcessResult FillExample(const Example& example, const std::filesystem::path& dataFile,
                          const std::vector<std::string>& options);

// Checks every expected text in its place and the tables' row counts (gtest failures).
void ExpectFilled(const Example& example, const std::filesystem::path& output);

// Checks that the engine's output keeps every rule of the format that its template keeps.
void ExpectConformant(const std::filesystem::path& templateFile,
                      const std::filesystem::path& output);

}  // namespace testing_support
