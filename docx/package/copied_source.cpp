/*
 * Hands an entry of the template's archive to a new archive through CompressedSource. Because
 * CopiedEntry opens the entry with ZIP_FL_COMPRESSED, zip_fread returns the stored bytes without
 * inflating them. Stat reports the entry's sizes, method, CRC and date as the source directory
 * gives them. Open closes any earlier handle first, and the destructor closes as well, so each
 * entry holds at most one handle.
 */
#include "docx/package/copied_source.h"

#include "docx/package/compressed_source.h"

namespace docx {
namespace {

// The entry's compressed bytes, read through the template's archive while libzip writes them.
class CopiedEntry : public CompressedBytes {
 public:
  CopiedEntry(zip_t* source, uint64_t index) : source_(source), index_(index) {}
  ~CopiedEntry() override { Close(); }

  bool Open(zip_error_t& error) override {
    Close();
    file_ = zip_fopen_index(source_, index_, ZIP_FL_COMPRESSED);
    // The failure is taken from the source archive's state into the error record that libzip reads
    // back through ZIP_SOURCE_ERROR.
    if (file_ == nullptr) zip_error_set(&error, zip_error_code_zip(zip_get_error(source_)), 0);
    return file_ != nullptr;
  }

  zip_int64_t Read(char* out, zip_uint64_t length, zip_error_t& error) override {
    const zip_int64_t got = zip_fread(file_, out, length);
    if (got < 0) zip_error_set(&error, zip_error_code_zip(zip_file_get_error(file_)), 0);
    return got;
  }

  void Close() override {
    if (file_ != nullptr) zip_fclose(file_);
    file_ = nullptr;
  }

  // Asked for when libzip writes the entry: the entry's own, read then, not kept.
  bool Stat(zip_stat_t& stat, zip_error_t& error) override {
    zip_stat_t entry;
    if (zip_stat_index(source_, index_, 0, &entry) != 0) {
      zip_error_set(&error, zip_error_code_zip(zip_get_error(source_)), 0);
      return false;
    }
    constexpr zip_uint64_t kCopied =
        ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_MTIME;
    stat.size = entry.size;
    stat.comp_size = entry.comp_size;
    stat.comp_method = entry.comp_method;
    stat.crc = entry.crc;
    stat.mtime = entry.mtime;
    // Only the fields that the source directory marks valid are marked valid here; an entry with
    // no known date leaves ZIP_STAT_MTIME unset.
    stat.valid |= entry.valid & kCopied;
    return true;
  }

 private:
  zip_t* source_;
  uint64_t index_;
  zip_file_t* file_ = nullptr;
};

}  // namespace

zip_source_t* CopiedEntrySource(zip_t* target, zip_t* source, uint64_t index) {
  return CompressedSource(target, std::make_unique<CopiedEntry>(source, index));
}

}  // namespace docx
