// The object document (objectfill): keyed by an object's cadastral number.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "layouts/layout.h"

namespace layouts::object {

// The cell values the Mp row line is split into.
inline constexpr size_t kCellValueCount = 7;

LayoutEnd FillObjectDocument(FillContext& fill);

// The entries of the document list (line 9): the text between the two-byte separators "\n",
// trimmed of bytes 0..32 at both ends. A trailing separator adds no entry.
std::vector<std::string> DocumentListEntries(std::string_view line);

}  // namespace layouts::object
