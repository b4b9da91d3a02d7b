// House data files with a long section #3, for the tests and benchmarks that fill many rows.
#pragma once

#include <string>

namespace testing_support {

// The house data file `bundled` (Windows-1251, CR LF) with section #3 replaced by `rows` row
// lines, each like its first one with a point number of its own ("н1", "н2", ...). With
// `breaks`, each first piece also holds a tab, a vertical tab or a form feed in turn ("н1\tа",
// "н2\vа", "н3\fа", ...), which a cell takes as a tab, a line break or a page break.
std::string HouseDataWithRows(const std::string& bundled, int rows, bool breaks = false);

}  // namespace testing_support
