// The house document (housefill): a building, a structure or an object of unfinished
// construction.
#pragma once

#include "layouts/layout.h"

namespace layouts::house {

// The cell values a house row line is split into.
inline constexpr size_t kCellValueCount = 10;

LayoutEnd FillHouseDocument(FillContext& fill);

}  // namespace layouts::house
