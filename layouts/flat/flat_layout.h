// The flat document (flatfill): a flat or other premises.
#pragma once

#include "layouts/layout.h"

namespace layouts::flat {

// The cell values a flat row line is split into.
inline constexpr size_t kCellValueCount = 7;

LayoutEnd FillFlatDocument(FillContext& fill);

}  // namespace layouts::flat
