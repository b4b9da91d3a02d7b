#include "docx/package/part_check.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "docx/package/package_error.h"
#include "docx/package/parallel_work.h"
#include "i18n/translation.h"
#include "system/usable_processors.h"
#include "text/code_page.h"

namespace docx {
namespace {

using i18n::Tr;

struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ArchiveFile = std::unique_ptr<zip_file_t, FileCloser>;

// Parts that inflate to this much together are inflated on every processor.
constexpr uint64_t kParallelCheckSize = uint64_t{4} << 20;
// Parts of fewer compressed bytes are checked on the calling thread: threads would only take
// turns at the archive for them.
constexpr uint64_t kParallelPartSize = uint64_t{64} << 10;
// The compressed bytes that a thread reads from the archive at a time, into a buffer of its own.
constexpr size_t kReadSize = size_t{256} << 10;

PackageError Unreadable(const std::string& shownName, const std::string& name) {
  return PackageError(
      Tr("the template %1 is damaged: %2 cannot be read", {shownName, text::ShownUtf8(name)}));
}

PackageError TooLarge(const std::string& shownName, const std::string& name,
                      const PackageLimits& limits) {
  return PackageError(Tr("the template %1 is refused as unsafe: its %2 inflates beyond %3 MiB",
                         {shownName, text::ShownUtf8(name), MiB(limits.maxPartSize)}));
}

PackageError CrcFails(const std::string& shownName, const std::string& name) {
  return PackageError(Tr("the template %1 is damaged: its %2 fails its CRC check",
                         {shownName, text::ShownUtf8(name)}));
}

PackageError OtherSize(const std::string& shownName, const std::string& name, uint64_t size) {
  return PackageError(
      Tr("the template %1 is damaged: its %2 does not inflate to the %3 bytes that its "
         "package declares",
         {shownName, text::ShownUtf8(name), std::to_string(size)}));
}

PackageError Damaged(const std::string& shownName, const std::string& name,
                     const std::string& what) {
  return PackageError(
      Tr("the template %1 is damaged: %2: %3", {shownName, text::ShownUtf8(name), what}));
}

// libzip's own text for one of its errors.
std::string ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// What a part's directory entry declares of it.
struct DeclaredPart {
  uint64_t index = 0;
  std::string name;
  uint16_t method = ZIP_CM_STORE;
  uint64_t size = 0;
  uint32_t crc = 0;
};

// Whether the part can be inflated here from its compressed bytes: stored or deflated, with its
// sizes, method and CRC declared.
bool CheckedFromCompressedBytes(const zip_stat_t& stat) {
  constexpr zip_uint64_t kNeeded =
      ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
  return (stat.valid & kNeeded) == kNeeded &&
         (stat.comp_method == ZIP_CM_STORE || stat.comp_method == ZIP_CM_DEFLATE);
}

// The archive that several threads read, one at a time: libzip's archive is not for more.
struct SharedArchive {
  zip_t* archive;
  std::mutex turn;
};

// One part's compressed bytes as the archive gives them, read in turn with the other threads,
// the part closed in turn on every path.
class CompressedReader {
 public:
  CompressedReader(SharedArchive& shared, const DeclaredPart& part, const std::string& shownName)
      : shared_(shared), part_(part), shownName_(shownName) {
    const std::lock_guard<std::mutex> lock(shared_.turn);
    file_ = zip_fopen_index(shared_.archive, part.index, ZIP_FL_COMPRESSED);
    if (file_ == nullptr) {
      throw PackageError(
          Tr("the template %1 cannot be read: %2: %3",
             {shownName, text::ShownUtf8(part.name), zip_strerror(shared_.archive)}));
    }
  }
  ~CompressedReader() {
    const std::lock_guard<std::mutex> lock(shared_.turn);
    zip_fclose(file_);
  }
  CompressedReader(const CompressedReader&) = delete;
  CompressedReader& operator=(const CompressedReader&) = delete;

  // Up to buffer's size; 0 at the end.
  size_t Read(std::string& buffer) {
    const std::lock_guard<std::mutex> lock(shared_.turn);
    const zip_int64_t got = zip_fread(file_, buffer.data(), buffer.size());
    if (got < 0) throw Damaged(shownName_, part_.name, zip_file_strerror(file_));
    return static_cast<size_t>(got);
  }

 private:
  SharedArchive& shared_;
  const DeclaredPart& part_;
  const std::string& shownName_;
  zip_file_t* file_ = nullptr;
};

// The part inflated (or taken as it is, when stored) as its compressed bytes are read, into
// buffer and a window of its own, and discarded, never beyond its declared size; its size and
// its CRC compared.
void CheckPart(SharedArchive& shared, const DeclaredPart& part, std::string& buffer,
               const std::string& shownName) {
  CompressedReader reader(shared, part, shownName);
  uLong crc = crc32(0, nullptr, 0);
  uint64_t inflated = 0;
  bool ended = false;  // the deflate stream came to its end
  z_stream stream{};
  // A raw stream (negative window bits), as a ZIP entry holds it.
  if (part.method == ZIP_CM_DEFLATE && inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
    throw Damaged(shownName, part.name, ZipErrorText(ZIP_ER_MEMORY));
  }
  const std::unique_ptr<z_stream, int (*)(z_stream*)> finished(
      part.method == ZIP_CM_DEFLATE ? &stream : nullptr, inflateEnd);
  Bytef out[1 << 16];
  while (!ended && inflated <= part.size) {
    const size_t got = reader.Read(buffer);
    if (got == 0) break;
    const auto* in = reinterpret_cast<const Bytef*>(buffer.data());
    if (part.method == ZIP_CM_STORE) {
      inflated += got;
      if (inflated <= part.size) crc = crc32(crc, in, static_cast<uInt>(got));
      continue;
    }
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(got);
    while (!ended && stream.avail_in > 0 && inflated <= part.size) {
      stream.next_out = out;
      stream.avail_out = sizeof out;
      const uInt before = stream.avail_in;
      const int status = inflate(&stream, Z_NO_FLUSH);
      const size_t made = sizeof out - stream.avail_out;
      if (status == Z_BUF_ERROR && made == 0 && stream.avail_in == before) {
        throw Damaged(shownName, part.name, ZipErrorText(ZIP_ER_COMPRESSED_DATA));
      }
      inflated += made;
      if (inflated <= part.size) crc = crc32(crc, out, static_cast<uInt>(made));
      ended = status == Z_STREAM_END;
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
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
    throw PackageError(Tr("the template %1 cannot be read: %2: %3",
                          {shownName, text::ShownUtf8(name), zip_strerror(archive)}));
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
  std::vector<DeclaredPart> large;  // checked on every processor
  std::vector<DeclaredPart> small;  // checked here
  for (const uint64_t index : indexes) {
    const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    const std::string name = raw != nullptr ? raw : std::to_string(index + 1);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
      throw Unreadable(shownName, name);
    }
    if (stat.size > limits.maxPartSize) throw TooLarge(shownName, name, limits);
    if (!CheckedFromCompressedBytes(stat)) {
      InflateEntry(archive, index, name, shownName, limits, nullptr);
      continue;
    }
    const bool parallel = declaredSize >= kParallelCheckSize && stat.comp_size >= kParallelPartSize;
    (parallel ? large : small)
        .push_back({index, name, static_cast<uint16_t>(stat.comp_method), stat.size, stat.crc});
  }
  SharedArchive shared{archive, {}};
  const unsigned threads = large.empty() ? 1 : sys::UsableProcessors();
  std::vector<std::string> buffers(threads);
  RunInParallel(large.size(), threads, [&](size_t task, unsigned worker) {
    if (buffers[worker].empty()) buffers[worker].resize(kReadSize);
    CheckPart(shared, large[task], buffers[worker], shownName);
  });
  std::string& buffer = buffers.front();
  if (buffer.empty()) buffer.resize(kReadSize);
  for (const DeclaredPart& part : small) CheckPart(shared, part, buffer, shownName);
}

}  // namespace docx
