// The search for a section marker in the data file.
#pragma once

#include <string_view>

#include "datafile/data_file.h"

namespace datafile {

// Searches forward from the current line for the section marker '#' + markerText. True when
// found (the marker stays the current line); false at the end of data or at an empty line.
bool FindSection(DataFile& data, std::string_view markerText);

// Whether a line is a section marker (it begins with '#').
inline bool IsMarkerLine(std::string_view line) {
  return !line.empty() && line[0] == '#';
}

}  // namespace datafile
