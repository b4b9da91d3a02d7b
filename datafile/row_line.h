// The split of a row line into its cell values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace datafile {

// The pieces of a row line between ';', in order; a final ';' adds no empty value. At most
// maxValues pieces are kept (the cell values the layout holds), the rest are dropped.
std::vector<std::string> SplitRowLine(std::string_view rowLine, size_t maxValues);

}  // namespace datafile
