/*
 * Adapts a CompressedBytes object to libzip's callback source. CompressedSource puts the bytes and
 * an error record in a heap SourceState, and libzip then drives Call with commands that are
 * forwarded to the bytes' Open, Read, Close and Stat. STAT also declares the entry unencrypted,
 * ERROR hands back the recorded error, and FREE destroys the state, so the source owns the bytes
 * once it exists.
 */
#include "docx/package/compressed_source.h"

namespace docx {
namespace {

struct SourceState {
  std::unique_ptr<CompressedBytes> bytes;
  zip_error_t error;
};

zip_int64_t Call(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* self = static_cast<SourceState*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      return self->bytes->Open(self->error) ? 0 : -1;
    case ZIP_SOURCE_READ:
      return self->bytes->Read(static_cast<char*>(data), length, self->error);
    case ZIP_SOURCE_CLOSE:
      self->bytes->Close();
      return 0;
    case ZIP_SOURCE_STAT: {
      // ZIP_SOURCE_GET_ARGS yields nullptr and sets the error when length is too small to hold a
      // zip_stat_t.
      auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->error);
      if (stat == nullptr || !self->bytes->Stat(*stat, self->error)) return -1;
      stat->encryption_method = ZIP_EM_NONE;
      stat->valid |= ZIP_STAT_ENCRYPTION_METHOD;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&self->error, data, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&self->error);
      delete self;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                            ZIP_SOURCE_SUPPORTS, -1);
    // Commands left out of the SUPPORTS bitmap fail as not supported.
    default:
      zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

zip_source_t* CompressedSource(zip_t* archive, std::unique_ptr<CompressedBytes> bytes) {
  auto* state = new SourceState{std::move(bytes), {}};
  zip_error_init(&state->error);
  zip_source_t* source = zip_source_function(archive, &Call, state);
  // libzip never sends FREE for a source it failed to make, so the state and its bytes are
  // released here.
  if (source == nullptr) {
    zip_error_fini(&state->error);
    delete state;
  }
  return source;
}

}  // namespace docx
