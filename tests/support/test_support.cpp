/*
 * Gives the tests a recording Word whose requests can be filtered and made to fail at a chosen
 * count, the Windows-1251 code page, temporary folders and files removed at scope end, file
 * reading and listing, and RunLayout. RunLayout writes the data bytes to a temporary file, opens
 * it as a data file, runs a layout with a fill context built on the run's recording Word and the
 * code page, and stores the layout's result or error and the last line read.
 */
#include "tests/support/test_support.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include "datafile/data_file.h"

namespace testing_support {

std::vector<std::string> RecordingWord::Requests() const {
  std::vector<std::string> out;
  for (const auto& line : log) {
    // Drops the kMessages lines, leaving only the requests themselves.
    if (line != kMessages) out.push_back(line);
  }
  return out;
}

std::vector<std::string> RecordingWord::Writes() const {
  std::vector<std::string> out;
  for (const auto& line : log) {
    if (line.find("InsertAfter") != std::string::npos ||
        line.find("TypeText") != std::string::npos) {
      out.push_back(line);
    }
  }
  return out;
}

void RecordingWord::Record(const std::string& line) {
  // The failAt-th recorded request throws before it reaches the trace, so the log ends just before
  // the failure.
  if (++requests_ == failAt) throw word::WordError("Word failed");
  TraceWord::Record(line);
}

bool RecordingWord::HasBookmark(std::u16string_view name) {
  // Without a bookmark set, every name counts as present.
  return !bookmarks || bookmarks->count(text::Utf16ToUtf8(name)) > 0;
}

const text::CodePage& Windows1251() {
  // Built once, on first use, and shared by every caller.
  static const text::CodePage codePage("WINDOWS-1251");
  return codePage;
}

std::string Cp1251(std::string_view utf8) {
  return Windows1251().FromUtf8(utf8);
}

TempFolder::TempFolder() {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() / ("filltest-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Errors are ignored so that the destructor never throws.
  std::filesystem::remove_all(path_, ignored);
}

TempFile::TempFile(const std::string& name, const std::string& bytes)
    : path_(folder_.Path() / name) {
  // Written in binary, so the bytes, CR LF included, reach the file unchanged.
  std::ofstream(path_, std::ios::binary) << bytes;
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> FileNamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorted, so tests can compare listings whatever order the directory gives.
  std::sort(names.begin(), names.end());
  return names;
}

std::string DataLines(const std::vector<std::string>& utf8Lines) {
  std::string bytes;
  for (const auto& line : utf8Lines) bytes += Cp1251(line) + "\r\n";
  return bytes;
}

void RunLayout(LayoutRun& run, layouts::Layout layout, const std::string& bytes,
               const std::string& optionFlag) {
  TempFile file("data.txt", bytes);
  datafile::DataFile data(file.PathString());
  // The date callback returns a fixed value so that the output does not depend on the day of the
  // run.
  layouts::FillContext fill{data,
                            run.word,
                            Windows1251(),
                            [&run] { run.word.ProcessMessages(); },
                            [] { return std::string("16.12.2026"); },
                            optionFlag};
  // An exception becomes run.error, and the last line number is still recorded, showing where
  // reading stopped.
  try {
    run.end = layout(fill);
  } catch (const std::exception& e) {
    run.error = e.what();
  }
  run.lastLine = data.LineNumber();
}

}  // namespace testing_support
