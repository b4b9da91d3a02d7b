// Deflate of a large part on several threads, as parallel gzip tools do it: the part cut in
// blocks, each block deflated on a thread of its own with the 32 KiB before it as its history
// and ended with a full flush (the last one finished), so that the blocks joined in order are
// one standard deflate stream, nearly as small as a single deflate's; the CRC-32 of the part
// combined from the blocks'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "docx/package/part_pieces.h"

namespace docx {

struct DeflateSettings {
  // A part smaller than this is deflated by libzip on the writing thread, as any small part.
  size_t threshold = size_t{4} << 20;
  // The bytes of the part that each block holds (the last one fewer).
  size_t blockSize = size_t{1} << 20;
  // The threads that deflate the blocks; 0 is one for each processor the process may run on.
  unsigned threads = 0;
  // zlib's compression level: libzip's own, so that the package is as small as before.
  int level = 9;
};

// A part deflated: its raw deflate stream (method 8 in a ZIP entry) in pieces that follow each
// other, with what a ZIP directory records of it.
struct DeflatedPart {
  std::vector<std::string> stream;
  uint64_t size = 0;            // the part's bytes
  uint64_t compressedSize = 0;  // the sum of the pieces' sizes
  uint32_t crc = 0;             // CRC-32 of the part
};

// Deflates data, the pieces taken as one text, in blocks of settings.blockSize on a bounded
// pool of threads (at most one for each block); zlib takes a block from the pieces that hold
// it, and only a history that spans pieces is gathered into a buffer of the thread's own.
// std::runtime_error with zlib's text when zlib fails or memory runs out.
DeflatedPart DeflateInBlocks(const PartPieces& data, const DeflateSettings& settings = {});
inline DeflatedPart DeflateInBlocks(std::string_view data, const DeflateSettings& settings = {}) {
  return DeflateInBlocks(PartPieces{data}, settings);
}

}  // namespace docx
