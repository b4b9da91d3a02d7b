/*
 * Feeds a DeflatedPart's deflate stream, held as a list of string pieces, to libzip through
 * CompressedSource. It declares the stream as deflate with the part's precomputed sizes and CRC.
 * The part is held by reference, so it must outlive the source.
 */
#include "docx/package/deflated_source.h"

#include <algorithm>

#include "docx/package/compressed_source.h"

namespace docx {
namespace {

// The part's deflate stream, piece after piece.
class DeflatedBytes : public CompressedBytes {
 public:
  explicit DeflatedBytes(const DeflatedPart& part) : part_(part) {}

  // Rewinds to the first piece, so a reopened source reads the stream from its start.
  bool Open(zip_error_t&) override {
    piece_ = 0;
    offset_ = 0;
    return true;
  }

  zip_int64_t Read(char* out, zip_uint64_t length, zip_error_t&) override {
    zip_uint64_t copied = 0;
    // Copies across piece boundaries; with pieces of 5 and 3 bytes and length 6, the first call
    // returns 6 (piece 0 and one byte of piece 1), the next returns 2, then 0.
    while (copied < length && piece_ < part_.stream.size()) {
      const std::string& piece = part_.stream[piece_];
      const size_t n =
          static_cast<size_t>(std::min<zip_uint64_t>(length - copied, piece.size() - offset_));
      std::copy_n(piece.data() + offset_, n, out + copied);
      copied += n;
      offset_ += n;
      if (offset_ == piece.size()) {
        ++piece_;
        offset_ = 0;
      }
    }
    return static_cast<zip_int64_t>(copied);
  }

  void Close() override {}

  bool Stat(zip_stat_t& stat, zip_error_t&) override {
    stat.size = part_.size;
    stat.comp_size = part_.compressedSize;
    stat.comp_method = ZIP_CM_DEFLATE;
    stat.crc = part_.crc;
    stat.valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
    return true;
  }

 private:
  const DeflatedPart& part_;
  size_t piece_ = 0;
  size_t offset_ = 0;
};

}  // namespace

zip_source_t* DeflatedSourceOf(zip_t* archive, const DeflatedPart& part) {
  return CompressedSource(archive, std::make_unique<DeflatedBytes>(part));
}

}  // namespace docx
