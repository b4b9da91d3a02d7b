// A part's bytes in pieces that follow each other: the rows of a long table are written on
// several threads, each into a piece of its own, and the package writes the pieces as they
// stand, without joining them into one buffer first.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace docx {

using PartPieces = std::vector<std::string_view>;

inline PartPieces PiecesOf(const std::vector<std::string>& pieces) {
  return PartPieces(pieces.begin(), pieces.end());
}

inline size_t SizeOf(const PartPieces& pieces) {
  size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  return size;
}

}  // namespace docx
