#include "datafile/section_search.h"

#include <string>

namespace datafile {

bool FindSection(DataFile& data, std::string_view markerText) {
  for (;;) {
    const std::string& line = data.CurrentLine();
    if (line.empty()) return false;
    if (line.size() >= 1 + markerText.size() && line[0] == '#' &&
        line.compare(1, markerText.size(), markerText) == 0) {
      return true;
    }
    data.ReadDataLine();
    if (data.IsEndOfData()) return false;
  }
}

}  // namespace datafile
