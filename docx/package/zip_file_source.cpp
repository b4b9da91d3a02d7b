// The libzip source that writes the archive straight into the temporary file.
#include "docx/package/zip_file_source.h"

#include <cerrno>
#include <cstdio>

#include "system/output_file.h"

namespace docx {
namespace {

// A new archive written into one file that the caller has made (and listed for clean-up): libzip
// makes no temporary file of its own beside it. The file is read as empty, so the archive is
// opened with ZIP_TRUNCATE and only ever written.
struct FileTarget {
  std::string path;
  std::FILE* file = nullptr;
  zip_error_t error;
};

zip_int64_t WriteIntoFile(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* target = static_cast<FileTarget*>(state);
  const auto fail = [&](int zipError) {
    zip_error_set(&target->error, zipError, errno);
    return zip_int64_t{-1};
  };
  switch (command) {
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_TELL:
      return 0;
    case ZIP_SOURCE_SEEK:
      return zip_source_seek_compute_offset(0, 0, data, length, &target->error) < 0 ? -1 : 0;
    case ZIP_SOURCE_STAT: {
      auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &target->error);
      if (stat == nullptr) return -1;
      zip_stat_init(stat);
      stat->size = 0;
      stat->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_BEGIN_WRITE:
      target->file = std::fopen(target->path.c_str(), "wb");
      return target->file == nullptr ? fail(ZIP_ER_OPEN) : 0;
    case ZIP_SOURCE_WRITE:
      if (std::fwrite(data, 1, static_cast<size_t>(length), target->file) != length) {
        return fail(ZIP_ER_WRITE);
      }
      return static_cast<zip_int64_t>(length);
    case ZIP_SOURCE_SEEK_WRITE: {
      auto* seek = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &target->error);
      if (seek == nullptr) return -1;
      return sys::SeekFile(target->file, seek->offset, seek->whence) != 0 ? fail(ZIP_ER_SEEK) : 0;
    }
    case ZIP_SOURCE_TELL_WRITE: {
      const zip_int64_t at = sys::TellFile(target->file);
      return at < 0 ? fail(ZIP_ER_TELL) : at;
    }
    case ZIP_SOURCE_COMMIT_WRITE: {
      std::FILE* file = target->file;
      target->file = nullptr;
      return std::fclose(file) != 0 ? fail(ZIP_ER_WRITE) : 0;
    }
    case ZIP_SOURCE_ROLLBACK_WRITE:
      // What was written stays until the caller removes the file.
      if (target->file != nullptr) std::fclose(target->file);
      target->file = nullptr;
      return 0;
    case ZIP_SOURCE_REMOVE: {
      // An archive left without entries: the file stays, empty, for the caller to remove.
      std::FILE* file = std::fopen(target->path.c_str(), "wb");
      return file == nullptr || std::fclose(file) != 0 ? fail(ZIP_ER_REMOVE) : 0;
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&target->error, data, length);
    case ZIP_SOURCE_FREE:
      if (target->file != nullptr) std::fclose(target->file);
      zip_error_fini(&target->error);
      delete target;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_WRITABLE;
    default:
      zip_error_set(&target->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

zip_source_t* ZipFileSource(const std::string& path, zip_error_t* error) {
  auto* target = new FileTarget{path, nullptr, {}};
  zip_error_init(&target->error);
  zip_source_t* source = zip_source_function_create(WriteIntoFile, target, error);
  if (source == nullptr) {
    zip_error_fini(&target->error);
    delete target;
  }
  return source;
}

}  // namespace docx
