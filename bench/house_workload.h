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

// Made on first use for each row count and kept for the process's life.
const HouseWorkload& HouseWorkloadWithRows(int rows);

// Removes every workload's folder.
void RemoveWorkloads();

}  // namespace bench
