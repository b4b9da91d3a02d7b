// Lines 1 to 17 of the heading block, the same in the house and the flat data file.
#pragma once

#include <string>

#include "layouts/layout.h"

namespace layouts {

// The engineer's values written in the heading block and repeated in the conclusions.
struct RememberedTexts {
  std::string kadInFio;
  std::string kadInSnils;
  std::string kadInSro;
};

// Whether the party group's bookmarks that the branch does not fill get a dash (house) or are
// left as the template has them (flat).
enum class OtherParty { kDash, kLeaveAlone };

// Reads lines 1 to 17 and writes the dates, the kind of work, the party group and the engineer's
// particulars. Line 3 that is no integer raises datafile::ConversionError.
RememberedTexts FillHeadingLines1To17(FillContext& fill, OtherParty otherParty);

}  // namespace layouts
