#include "docx/package/parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "docx/package/parallel_work.h"
#include "system/usable_processors.h"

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

  // Deflates a block, given in the pieces that hold it, ended by a full flush or, for the
  // last, as the end of the stream, into scratch (grown as needed); returns the bytes written
  // there. The block may refer back into history, the bytes before it, as the stream of a
  // single deflate would.
  size_t Block(std::string_view history, const PartPieces& block, bool last, std::string& scratch) {
    Require(deflateReset(&stream_));
    if (!history.empty()) {
      Require(deflateSetDictionary(&stream_, reinterpret_cast<const Bytef*>(history.data()),
                                   static_cast<uInt>(history.size())));
    }
    // Text deflates to a small part of its size; the buffer grows when a block needs more.
    if (scratch.size() < kFirstScratch) scratch.resize(kFirstScratch);
    size_t written = 0;
    const auto deflatePiece = [&](std::string_view piece, int flush) {
      stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
      stream_.avail_in = static_cast<uInt>(piece.size());
      for (;;) {
        stream_.next_out = reinterpret_cast<Bytef*>(scratch.data() + written);
        stream_.avail_out = static_cast<uInt>(scratch.size() - written);
        const int status = deflate(&stream_, flush);
        written = scratch.size() - stream_.avail_out;
        if (status == Z_STREAM_END) return;
        if (status != Z_BUF_ERROR) Require(status);
        // Room left over: every byte of the piece is taken in (and flushed, when asked).
        if (flush != Z_FINISH && stream_.avail_out != 0) return;
        scratch.resize(scratch.size() * 2);
      }
    };
    for (size_t i = 0; i + 1 < block.size(); ++i) deflatePiece(block[i], Z_NO_FLUSH);
    deflatePiece(block.empty() ? std::string_view() : block.back(), last ? Z_FINISH : Z_FULL_FLUSH);
    return written;
  }

 private:
  z_stream stream_{};
};

// The pieces of a part read as one text.
class JoinedPieces {
 public:
  explicit JoinedPieces(const PartPieces& pieces) : pieces_(pieces) {
    size_t start = 0;
    for (const std::string_view piece : pieces_) {
      starts_.push_back(start);
      start += piece.size();
    }
    size_ = start;
  }

  size_t Size() const { return size_; }

  // The bytes [start, start + length) as views into the pieces that hold them.
  PartPieces Range(size_t start, size_t length) const {
    PartPieces range;
    if (length == 0) return range;
    auto piece = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), start) -
                                     starts_.begin() - 1);
    size_t offset = start - starts_[piece];
    for (size_t left = length; left > 0; ++piece, offset = 0) {
      const std::string_view part = pieces_[piece].substr(offset, left);
      if (part.empty()) continue;
      range.push_back(part);
      left -= part.size();
    }
    return range;
  }

 private:
  const PartPieces& pieces_;
  std::vector<size_t> starts_;  // where each piece starts in the text
  size_t size_ = 0;
};

// The bytes of a range in one view: the range's own piece, or else gathered into scratch.
std::string_view Contiguous(const PartPieces& range, std::string& scratch) {
  if (range.size() <= 1) return range.empty() ? std::string_view() : range.front();
  scratch.clear();
  for (const std::string_view piece : range) scratch += piece;
  return scratch;
}

}  // namespace

DeflatedPart DeflateInBlocks(const PartPieces& pieces, const DeflateSettings& settings) {
  const JoinedPieces data(pieces);
  // zlib counts a block's bytes in 32 bits.
  const size_t blockSize = std::clamp<size_t>(settings.blockSize, 1, size_t{1} << 30);
  const size_t blocks = std::max<size_t>((data.Size() + blockSize - 1) / blockSize, 1);
  const auto sizeOf = [&](size_t i) { return std::min(blockSize, data.Size() - i * blockSize); };
  const auto threads = static_cast<unsigned>(
      std::min<size_t>(settings.threads != 0 ? settings.threads : sys::UsableProcessors(), blocks));

  DeflatedPart part;
  part.size = data.Size();
  part.stream.resize(blocks);
  std::vector<uLong> crcs(blocks);
  // Each thread's stream, the buffer it deflates into (grown as a block needs), and the one it
  // gathers a block's history into where that spans pieces.
  struct Worker {
    std::unique_ptr<RawDeflater> deflater;
    std::string scratch;
    std::string history;
  };
  std::vector<Worker> workers(threads);
  try {
    RunInParallel(blocks, threads, [&](size_t i, unsigned worker) {
      Worker& own = workers[worker];
      if (!own.deflater) own.deflater = std::make_unique<RawDeflater>(settings.level);
      const size_t start = i * blockSize;
      const PartPieces block = data.Range(start, sizeOf(i));
      uLong crc = crc32(0, nullptr, 0);
      for (const std::string_view piece : block) {
        crc = crc32(crc, reinterpret_cast<const Bytef*>(piece.data()),
                    static_cast<uInt>(piece.size()));
      }
      crcs[i] = crc;
      const size_t history = std::min(start, kWindow);
      const size_t written =
          own.deflater->Block(Contiguous(data.Range(start - history, history), own.history), block,
                              i + 1 == blocks, own.scratch);
      part.stream[i].assign(own.scratch, 0, written);
    });
  } catch (const std::bad_alloc&) {
    throw std::runtime_error(zError(Z_MEM_ERROR));
  }

  part.crc = static_cast<uint32_t>(crcs[0]);
  for (size_t i = 1; i < blocks; ++i) {
    part.crc =
        static_cast<uint32_t>(crc32_combine(part.crc, crcs[i], static_cast<z_off_t>(sizeOf(i))));
  }
  for (const std::string& piece : part.stream) part.compressedSize += piece.size();
  return part;
}

}  // namespace docx
