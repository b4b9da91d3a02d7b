// The benchmark's workload: the bundled house template and a house data file whose section #3
// holds a given number of row lines, written once into a temporary folder.
#pragma once

#include <filesystem>

namespace bench {

struct HouseWorkload {
  std::filesystem::path folder;
  std::filesystem::path dataFile;  // house.txt, Windows-1251
  std::filesystem::path templ;     // house.doc beside it
  std::filesystem::path output;    // where the filled document goes
};

// What the row lines' first pieces hold: plain text, or also a tab, a vertical tab or a form
// feed (in turn), which a cell takes as a tab, a line break or a page break.
enum class RowText { kPlain = 0, kBreaks = 1 };

// Made on first use for each row count and text and kept for the process's life.
const HouseWorkload& HouseWorkloadWithRows(int rows, RowText text = RowText::kPlain);

// Removes every workload's folder.
void RemoveWorkloads();

}  // namespace bench
