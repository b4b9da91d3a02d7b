// The data file: read forward once, line by line, into the current line.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "text/document_kind.h"

namespace datafile {

// A failure of the file system on the data file, with the platform's I/O error text
// ("File not found", "File access denied", "Invalid filename", "I/O error N").
class DataFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The data file begins as a document does (a Word document, RTF, a PDF): no text at all, most
// often the template or another document given in its place. The message names the file and
// what it is.
class NotTextError : public DataFileError {
 public:
  using DataFileError::DataFileError;
};

// The platform's I/O error text for the system's error number (errno on POSIX, the Windows
// error code on Windows).
std::string IoErrorText(int errorNumber);

class DataFile {
 public:
  // No line of a data file is longer (a binary file, or one without line breaks, is refused
  // at its first line this long rather than read whole into memory).
  static constexpr size_t kMaxLineLength = size_t{1} << 20;

  // Opens the file for reading, positioned before its first line. The UTF-8 byte-order mark, or
  // a byteOrderMark (the code page's, see text::CodePage::ByteOrderMark), that the file begins
  // with is passed over: it is no text of the first line. A file that begins, after such a
  // mark, with the signature of a document format raises NotTextError, and one that begins with
  // a UTF-16 byte-order mark DataFileError (UTF-16 is no text that the programs read), before
  // any line is read.
  explicit DataFile(std::string path, std::string byteOrderMark = {});
  ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  // Closes the file; a failure to close raises. Safe to call once the file is closed.
  void Close();

  // Reads the next line into the current line. A line ends at CR LF or a lone LF, a lone CR is
  // dropped, and a byte 26 ends the text. Past the end, the line read is empty. A line longer
  // than kMaxLineLength raises DataFileError.
  void ReadDataLine();
  // True when no character is left to read and the current line is empty.
  bool IsEndOfData();

  const std::string& CurrentLine() const { return line_; }
  // The number of the current line, from 1; 0 before the first read. Reads past the end count on.
  long LineNumber() const { return lineNumber_; }
  const std::string& Path() const { return path_; }
  // Every line read so far is valid UTF-8, and some hold more than ASCII: a file that is most
  // likely UTF-8 (a Windows-1251 text with Cyrillic in it practically never is).
  bool ReadsAsUtf8() const { return utf8_ == Utf8Lines::kBeyondAscii; }

 private:
  // The next byte without consuming it, or -1 when the text has ended.
  int Peek();
  void Refill();
  [[noreturn]] void ThrowIoError(int errorNumber) const;
  // Raises NotTextError when the first bytes read are a document's signature.
  void RefuseDocument() const;
  // The line into line_, as ReadDataLine reads it.
  void ReadLine();
  // Takes the line just read into what ReadsAsUtf8 tells.
  void NoteUtf8();

  std::string path_;
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  size_t position_ = 0;
  size_t filled_ = 0;
  bool ended_ = false;         // end of file or byte 26 reached
  std::string byteOrderMark_;  // the code page's, looked for at the start of the file
  bool checkedMark_ = false;
  std::string line_;
  long lineNumber_ = 0;
  enum class Utf8Lines { kAscii, kBeyondAscii, kNotUtf8 } utf8_ = Utf8Lines::kAscii;
};

// The byte-order mark that the file at path begins with; kNone also when it cannot be read
// (opening it as the data file then says why).
text::ByteOrderMark FileByteOrderMark(const std::string& path);

}  // namespace datafile
