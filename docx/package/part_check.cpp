#include "docx/package/part_check.h"

#include <zlib.h>

#include <algorithm>
#include <memory>

#include "docx/package/package_error.h"
#include "docx/package/parallel_work.h"
#include "i18n/translation.h"
#include "system/usable_processors.h"

namespace docx {
namespace {

using i18n::Tr;

struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ArchiveFile = std::unique_ptr<zip_file_t, FileCloser>;

// Parts that inflate to this much together are inflated on every processor.
constexpr uint64_t kParallelCheckSize = uint64_t{4} << 20;
// The compressed bytes that one batch holds, in one buffer that every batch reuses; a part of
// a quarter of that or more is inflated by libzip as it is read, on its own.
constexpr uint64_t kBatchSize = uint64_t{32} << 20;

PackageError Unreadable(const std::string& shownName, const std::string& name) {
  return PackageError(Tr("the template %1 is damaged: %2 cannot be read", {shownName, name}));
}

PackageError TooLarge(const std::string& shownName, const std::string& name,
                      const PackageLimits& limits) {
  return PackageError(Tr("the template %1 is refused as unsafe: its %2 inflates beyond %3 MiB",
                         {shownName, name, MiB(limits.maxPartSize)}));
}

PackageError CrcFails(const std::string& shownName, const std::string& name) {
  return PackageError(
      Tr("the template %1 is damaged: its %2 fails its CRC check", {shownName, name}));
}

PackageError OtherSize(const std::string& shownName, const std::string& name, uint64_t size) {
  return PackageError(
      Tr("the template %1 is damaged: its %2 does not inflate to the %3 bytes that its "
         "package declares",
         {shownName, name, std::to_string(size)}));
}

PackageError Damaged(const std::string& shownName, const std::string& name,
                     const std::string& what) {
  return PackageError(Tr("the template %1 is damaged: %2: %3", {shownName, name, what}));
}

// libzip's own text for one of its errors.
std::string ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// What a part's directory entry declares of it, and where its compressed bytes are in the
// batch's buffer (read there on the thread that holds the archive).
struct CompressedPart {
  std::string name;
  uint16_t method = ZIP_CM_STORE;
  uint64_t size = 0;
  uint32_t crc = 0;
  size_t start = 0;
  size_t length = 0;
};

// Whether the part can be inflated here from its compressed bytes: stored or deflated, with its
// sizes, method and CRC declared.
bool CheckedFromCompressedBytes(const zip_stat_t& stat) {
  constexpr zip_uint64_t kNeeded =
      ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
  return (stat.valid & kNeeded) == kNeeded &&
         (stat.comp_method == ZIP_CM_STORE || stat.comp_method == ZIP_CM_DEFLATE);
}

// Appends the part's compressed bytes to the buffer.
void ReadCompressed(zip_t* archive, uint64_t index, const zip_stat_t& stat, CompressedPart& part,
                    std::string& buffer, const std::string& shownName) {
  ArchiveFile file(zip_fopen_index(archive, index, ZIP_FL_COMPRESSED));
  if (!file) {
    throw PackageError(Tr("the template %1 cannot be read: %2: %3",
                          {shownName, part.name, zip_strerror(archive)}));
  }
  part.start = buffer.size();
  buffer.resize(part.start + static_cast<size_t>(stat.comp_size));
  while (part.length < stat.comp_size) {
    const zip_int64_t got = zip_fread(file.get(), buffer.data() + part.start + part.length,
                                      stat.comp_size - part.length);
    if (got < 0) throw Damaged(shownName, part.name, zip_file_strerror(file.get()));
    if (got == 0) break;
    part.length += static_cast<size_t>(got);
  }
  if (part.length != stat.comp_size) throw Unreadable(shownName, part.name);
}

// The part inflated (or taken as it is, when stored) into a buffer of its own and discarded,
// never beyond its declared size; its size and its CRC compared.
void CheckCompressed(const CompressedPart& part, const std::string& buffer,
                     const std::string& shownName) {
  uLong crc = crc32(0, nullptr, 0);
  uint64_t inflated = 0;
  const auto* in = reinterpret_cast<const Bytef*>(buffer.data() + part.start);
  if (part.method == ZIP_CM_STORE) {
    inflated = part.length;
    for (size_t done = 0; done < part.length;) {
      const auto n = static_cast<uInt>(std::min<size_t>(part.length - done, 1u << 30));
      crc = crc32(crc, in + done, n);
      done += n;
    }
  } else {
    z_stream stream{};
    // A raw stream (negative window bits), as a ZIP entry holds it.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
      throw Damaged(shownName, part.name, ZipErrorText(ZIP_ER_MEMORY));
    }
    const std::unique_ptr<z_stream, int (*)(z_stream*)> ended(&stream, inflateEnd);
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(part.length);  // below the batch's size
    Bytef buffer[1 << 16];
    for (;;) {
      stream.next_out = buffer;
      stream.avail_out = sizeof buffer;
      const int status = inflate(&stream, Z_NO_FLUSH);
      const size_t got = sizeof buffer - stream.avail_out;
      inflated += got;
      if (inflated > part.size) break;
      crc = crc32(crc, buffer, static_cast<uInt>(got));
      if (status == Z_STREAM_END) break;
      if (status == Z_BUF_ERROR && got == 0) break;  // the bytes end before the stream does
      if (status != Z_OK && status != Z_BUF_ERROR) {
        throw Damaged(shownName, part.name, ZipErrorText(ZIP_ER_COMPRESSED_DATA));
      }
    }
  }
  // Bytes beyond the declared size are not looked at; a part that ends is judged by its CRC
  // first, as libzip judges it.
  if (inflated > part.size) throw OtherSize(shownName, part.name, part.size);
  if (crc != part.crc) throw CrcFails(shownName, part.name);
  if (inflated != part.size) throw OtherSize(shownName, part.name, part.size);
}

}  // namespace

void InflateEntry(zip_t* archive, uint64_t index, const std::string& name,
                  const std::string& shownName, const PackageLimits& limits, std::string* bytes) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
    throw Unreadable(shownName, name);
  }
  if (stat.size > limits.maxPartSize) throw TooLarge(shownName, name, limits);
  ArchiveFile file(zip_fopen_index(archive, index, 0));
  if (!file) {
    throw PackageError(
        Tr("the template %1 cannot be read: %2: %3", {shownName, name, zip_strerror(archive)}));
  }
  if (bytes != nullptr) bytes->reserve(static_cast<size_t>(stat.size));
  char buffer[1 << 16];
  uint64_t inflated = 0;
  for (;;) {
    const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (zip_error_code_zip(zip_file_get_error(file.get())) == ZIP_ER_CRC) {
        throw CrcFails(shownName, name);
      }
      throw Damaged(shownName, name, zip_file_strerror(file.get()));
    }
    if (got == 0) break;
    inflated += static_cast<uint64_t>(got);
    if (inflated > stat.size) break;
    if (bytes != nullptr) bytes->append(buffer, static_cast<size_t>(got));
  }
  if (inflated != stat.size) throw OtherSize(shownName, name, stat.size);
}

void CheckParts(zip_t* archive, const std::vector<uint64_t>& indexes, uint64_t declaredSize,
                const std::string& shownName, const PackageLimits& limits) {
  const unsigned threads = declaredSize >= kParallelCheckSize ? sys::UsableProcessors() : 1;
  std::vector<CompressedPart> batch;
  std::string buffer;  // the batch's compressed bytes
  const auto checkBatch = [&] {
    RunInParallel(batch.size(), threads,
                  [&](size_t task, unsigned) { CheckCompressed(batch[task], buffer, shownName); });
    batch.clear();
    buffer.clear();
  };
  for (const uint64_t index : indexes) {
    const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    const std::string name = raw != nullptr ? raw : std::to_string(index + 1);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
      throw Unreadable(shownName, name);
    }
    if (stat.size > limits.maxPartSize) throw TooLarge(shownName, name, limits);
    if (!CheckedFromCompressedBytes(stat) || stat.comp_size >= kBatchSize / 4) {
      InflateEntry(archive, index, name, shownName, limits, nullptr);
      continue;
    }
    if (buffer.size() + stat.comp_size > kBatchSize) checkBatch();
    CompressedPart& part = batch.emplace_back();
    part.name = name;
    part.method = static_cast<uint16_t>(stat.comp_method);
    part.size = stat.size;
    part.crc = stat.crc;
    ReadCompressed(archive, index, stat, part, buffer, shownName);
  }
  checkBatch();
}

}  // namespace docx
