#include "datafile/data_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "datafile/io_error.h"
#include "i18n/translation.h"
#include "text/code_page.h"
#include "text/document_kind.h"
#include "text/file_name.h"

namespace datafile {
namespace {

constexpr size_t kBufferSize = 64 * 1024;
constexpr char kEndOfText = 26;

}  // namespace

DataFile::DataFile(std::string path, std::string byteOrderMark)
    : path_(std::move(path)), buffer_(kBufferSize), byteOrderMark_(std::move(byteOrderMark)) {
  ClearIoError();
  file_ = std::fopen(path_.c_str(), "rb");
  if (file_ == nullptr) ThrowIoError(LastIoError(EINVAL));
  // The first read, now: a directory opens on POSIX and fails only when it is read (Windows
  // refuses it at once), and a document given for the data file is refused before its bytes
  // are taken for lines.
  try {
    Refill();
    RefuseDocument();
  } catch (...) {
    std::fclose(file_);
    file_ = nullptr;
    throw;
  }
}

void DataFile::RefuseDocument() const {
  const text::ByteOrderMark mark = text::ByteOrderMarkOf(std::string_view(buffer_.data(), filled_));
  if (mark == text::ByteOrderMark::kUtf16 || mark == text::ByteOrderMark::kUtf32) {
    throw DataFileError(i18n::Tr(
        "the data file %1 is %2 text (it begins with a %2 byte-order mark), "
        "which the programs do not read: save it as Windows-1251 or UTF-8",
        {text::ShownFileName(path_), mark == text::ByteOrderMark::kUtf16 ? "UTF-16" : "UTF-32"}));
  }
  const char* kind = nullptr;
  switch (text::DocumentKindOf(std::string_view(buffer_.data(), filled_).substr(position_))) {
    case text::DocumentKind::kZip:
      kind = i18n::TrLater("a ZIP package (such as a .docx document)");
      break;
    case text::DocumentKind::kOle2:
      kind = i18n::TrLater("an OLE2 compound file (such as a Word 97-2003 document)");
      break;
    case text::DocumentKind::kRtf:
      kind = i18n::TrLater("an RTF document");
      break;
    case text::DocumentKind::kPdf:
      kind = i18n::TrLater("a PDF document");
      break;
    case text::DocumentKind::kNone:
      return;
  }
  throw NotTextError(i18n::Tr("the data file %1 is %2, not a text file",
                              {text::ShownFileName(path_), i18n::Tr(kind)}));
}

DataFile::~DataFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void DataFile::Close() {
  if (file_ == nullptr) return;
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0) ThrowIoError(LastIoError(EIO));
}

void DataFile::ThrowIoError(int errorNumber) const {
  throw DataFileError(IoErrorText(errorNumber) + ": " + text::ShownFileName(path_));
}

void DataFile::Refill() {
  position_ = 0;
  filled_ = 0;
  if (ended_ || file_ == nullptr) return;
  // fread reads on until the buffer is full, also from a pipe: it is short only at the end.
  filled_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  if (filled_ == 0) {
    if (std::ferror(file_)) ThrowIoError(LastIoError(EIO));
    ended_ = true;
  }
  if (!checkedMark_) {
    checkedMark_ = true;
    const std::string_view start(buffer_.data(), filled_);
    for (std::string_view mark : {text::kUtf8ByteOrderMark, std::string_view(byteOrderMark_)}) {
      if (!mark.empty() && start.starts_with(mark)) position_ = mark.size();
    }
    byteOrderMark_.clear();
  }
}

int DataFile::Peek() {
  if (position_ == filled_) Refill();
  if (position_ == filled_) return -1;
  const char c = buffer_[position_];
  if (c == kEndOfText) {
    ended_ = true;
    filled_ = position_;
    return -1;
  }
  return static_cast<unsigned char>(c);
}

void DataFile::ReadDataLine() {
  ReadLine();
  NoteUtf8();
}

void DataFile::ReadLine() {
  line_.clear();
  ++lineNumber_;
  for (;;) {
    if (Peek() < 0) return;
    // Take the plain bytes up to the next break in one step.
    const char* begin = buffer_.data() + position_;
    const char* end = buffer_.data() + filled_;
    const char* stop = begin;
    while (stop != end && *stop != '\n' && *stop != '\r' && *stop != kEndOfText) ++stop;
    if (line_.size() + static_cast<size_t>(stop - begin) > kMaxLineLength) {
      throw DataFileError(
          i18n::Tr("the line is longer than %1 MiB, too long for a data file; is this a binary "
                   "file?",
                   {std::to_string(kMaxLineLength >> 20)}));
    }
    line_.append(begin, stop);
    position_ += static_cast<size_t>(stop - begin);
    if (stop == end) continue;
    if (*stop == kEndOfText) continue;  // Peek ends the text
    ++position_;
    if (*stop == '\n') return;
    if (Peek() == '\n') {  // CR LF; a lone CR is dropped
      ++position_;
      return;
    }
  }
}

void DataFile::NoteUtf8() {
  if (utf8_ == Utf8Lines::kNotUtf8) return;
  if (std::all_of(line_.begin(), line_.end(), [](char c) { return (c & 0x80) == 0; })) return;
  try {
    text::Utf8ToUtf16(line_);
    utf8_ = Utf8Lines::kBeyondAscii;
  } catch (const text::CodePageError&) {
    utf8_ = Utf8Lines::kNotUtf8;  // judged once: no later line is converted
  }
}

bool DataFile::IsEndOfData() {
  return Peek() < 0 && line_.empty();
}

text::ByteOrderMark FileByteOrderMark(const std::string& path) {
  // A pipe or a device is read once, by the data file itself: looking ahead would wait for a
  // writer and take bytes from the data.
  std::error_code notStated;
  const std::filesystem::file_status kind = std::filesystem::status(path, notStated);
  if (std::filesystem::is_fifo(kind) || std::filesystem::is_character_file(kind) ||
      std::filesystem::is_socket(kind)) {
    return text::ByteOrderMark::kNone;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return text::ByteOrderMark::kNone;
  char start[3];
  const size_t read = std::fread(start, 1, sizeof start, file);
  std::fclose(file);
  return text::ByteOrderMarkOf(std::string_view(start, read));
}

}  // namespace datafile
