// Shared test helpers: the recording double of the Word seam and data files on disk.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backends/trace/trace_word.h"
#include "layouts/layout.h"
#include "text/code_page.h"

namespace testing_support {

inline constexpr const char* kMessages = "<messages>";

// Logs each request (the trace's line) and each message-processing point in order, answers
// Bookmarks.Exists from a set of names (every name when none is given), and can fail the n-th
// request (from 1) with a Word error.
class RecordingWord : public word::TraceWord {
 public:
  RecordingWord() : TraceWord([this](const std::string& line) { log.push_back(line); }) {}

  std::vector<std::string> log;
  std::optional<std::set<std::string>> bookmarks;  // UTF-8 names
  int failAt = 0;

  void ProcessMessages() { log.push_back(kMessages); }
  // The log without the message points.
  std::vector<std::string> Requests() const;
  // Only the lines that write something into the document.
  std::vector<std::string> Writes() const;

 protected:
  void Record(const std::string& line) override;
  bool HasBookmark(std::u16string_view name) override;

 private:
  int requests_ = 0;
};

// The Windows-1251 bytes of a UTF-8 text.
std::string Cp1251(std::string_view utf8);
const text::CodePage& Windows1251();

// A fresh temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A file in a fresh temporary folder, removed with the object.
class TempFile {
 public:
  TempFile(const std::string& name, const std::string& bytes);
  const std::filesystem::path& Path() const { return path_; }
  std::string PathString() const { return path_.string(); }

 private:
  TempFolder folder_;
  std::filesystem::path path_;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

// The names of what a folder holds, sorted.
std::vector<std::string> FileNamesIn(const std::filesystem::path& folder);

// A data file made of lines (UTF-8 here, written in Windows-1251), each ended by CR LF.
std::string DataLines(const std::vector<std::string>& utf8Lines);

// Runs a layout on data file bytes against the double; returns how it ended, or rethrows.
struct LayoutRun {
  RecordingWord word;
  layouts::LayoutEnd end = layouts::LayoutEnd::kComplete;
  std::string error;  // the message of an exception that left the layout
  long lastLine = 0;
};
void RunLayout(LayoutRun& run, layouts::Layout layout, const std::string& bytes,
               const std::string& optionFlag = "");

}  // namespace testing_support
