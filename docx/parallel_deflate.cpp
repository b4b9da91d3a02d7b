#include "docx/parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "docx/parallel_work.h"

namespace docx {
namespace {

// The history that deflate may refer back into.
constexpr size_t kWindow = size_t{1} << MAX_WBITS;
constexpr size_t kFirstScratch = size_t{64} << 10;

void Require(int status) {
  if (status != Z_OK) throw std::runtime_error(zError(status));
}

// One zlib stream, ended on every path.
class RawDeflater {
 public:
  explicit RawDeflater(int level) {
    // A raw stream (negative window bits): the ZIP entry holds deflate data without a wrapper.
    Require(deflateInit2(&stream_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY));
  }
  ~RawDeflater() { deflateEnd(&stream_); }
  RawDeflater(const RawDeflater&) = delete;
  RawDeflater& operator=(const RawDeflater&) = delete;

  // Deflates a block, ended by a full flush or, for the last, as the end of the stream, into
  // scratch (grown as needed); returns the bytes written there. The block may refer back into
  // history, the bytes before it, as the stream of a single deflate would.
  size_t Block(std::string_view history, std::string_view block, bool last, std::string& scratch) {
    Require(deflateReset(&stream_));
    if (!history.empty()) {
      Require(deflateSetDictionary(&stream_, reinterpret_cast<const Bytef*>(history.data()),
                                   static_cast<uInt>(history.size())));
    }
    // Text deflates to a small part of its size; the buffer grows when a block needs more.
    if (scratch.size() < kFirstScratch) scratch.resize(kFirstScratch);
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
    stream_.avail_in = static_cast<uInt>(block.size());
    size_t written = 0;
    for (;;) {
      stream_.next_out = reinterpret_cast<Bytef*>(scratch.data() + written);
      stream_.avail_out = static_cast<uInt>(scratch.size() - written);
      const int status = deflate(&stream_, last ? Z_FINISH : Z_FULL_FLUSH);
      written = scratch.size() - stream_.avail_out;
      if (status == Z_STREAM_END || (!last && status == Z_OK && stream_.avail_out != 0)) break;
      if (status != Z_BUF_ERROR) Require(status);
      scratch.resize(scratch.size() * 2);
    }
    return written;
  }

 private:
  z_stream stream_{};
};

}  // namespace

DeflatedPart DeflateInBlocks(std::string_view data, const DeflateSettings& settings) {
  // zlib counts a block's bytes in 32 bits.
  const size_t blockSize = std::clamp<size_t>(settings.blockSize, 1, size_t{1} << 30);
  const size_t blocks = std::max<size_t>((data.size() + blockSize - 1) / blockSize, 1);
  const auto blockOf = [&](size_t i) { return data.substr(i * blockSize, blockSize); };
  const auto threads = static_cast<unsigned>(
      std::min<size_t>(settings.threads != 0 ? settings.threads : UsableProcessors(), blocks));

  DeflatedPart part;
  part.size = data.size();
  part.stream.resize(blocks);
  std::vector<uLong> crcs(blocks);
  // Each thread's stream, and the buffer it deflates into (grown as a block needs).
  struct Worker {
    std::unique_ptr<RawDeflater> deflater;
    std::string scratch;
  };
  std::vector<Worker> workers(threads);
  try {
    RunInParallel(blocks, threads, [&](size_t i, unsigned worker) {
      Worker& own = workers[worker];
      if (!own.deflater) own.deflater = std::make_unique<RawDeflater>(settings.level);
      const std::string_view block = blockOf(i);
      crcs[i] =
          crc32(0, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(block.size()));
      const size_t start = i * blockSize;
      const size_t history = std::min(start, kWindow);
      const size_t written = own.deflater->Block(data.substr(start - history, history), block,
                                                 i + 1 == blocks, own.scratch);
      part.stream[i].assign(own.scratch, 0, written);
    });
  } catch (const std::bad_alloc&) {
    throw std::runtime_error(zError(Z_MEM_ERROR));
  }

  part.crc = static_cast<uint32_t>(crcs[0]);
  for (size_t i = 1; i < blocks; ++i) {
    part.crc = static_cast<uint32_t>(
        crc32_combine(part.crc, crcs[i], static_cast<z_off_t>(blockOf(i).size())));
  }
  for (const std::string& piece : part.stream) part.compressedSize += piece.size();
  return part;
}

}  // namespace docx
