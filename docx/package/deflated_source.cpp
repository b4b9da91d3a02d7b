#include "docx/package/deflated_source.h"

#include <algorithm>

namespace docx {
namespace {

class DeflatedSource {
 public:
  static zip_source_t* Make(zip_t* archive, const DeflatedPart& part) {
    auto* state = new DeflatedSource(part);
    zip_source_t* source = zip_source_function(archive, &DeflatedSource::Call, state);
    if (source == nullptr) delete state;
    return source;
  }

 private:
  explicit DeflatedSource(const DeflatedPart& part) : part_(part) { zip_error_init(&error_); }
  ~DeflatedSource() { zip_error_fini(&error_); }

  static zip_int64_t Call(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* self = static_cast<DeflatedSource*>(state);
    switch (command) {
      case ZIP_SOURCE_OPEN:
        self->piece_ = 0;
        self->offset_ = 0;
        return 0;
      case ZIP_SOURCE_READ:
        return self->Read(static_cast<char*>(data), length);
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_STAT: {
        zip_stat_t* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->error_);
        if (stat == nullptr) return -1;
        stat->size = self->part_.size;
        stat->comp_size = self->part_.compressedSize;
        stat->comp_method = ZIP_CM_DEFLATE;
        stat->crc = self->part_.crc;
        stat->encryption_method = ZIP_EM_NONE;
        stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                       ZIP_STAT_ENCRYPTION_METHOD;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self->error_, data, length);
      case ZIP_SOURCE_FREE:
        delete self;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_SUPPORTS, -1);
      default:
        zip_error_set(&self->error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  zip_int64_t Read(char* out, zip_uint64_t length) {
    zip_uint64_t copied = 0;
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

  const DeflatedPart& part_;
  size_t piece_ = 0;
  size_t offset_ = 0;
  zip_error_t error_;
};

}  // namespace

zip_source_t* DeflatedSourceOf(zip_t* archive, const DeflatedPart& part) {
  return DeflatedSource::Make(archive, part);
}

}  // namespace docx
