// The exit statuses of the three programs.
#pragma once

namespace app {

enum ExitStatus : int {
  kExitFilled = 0,         // a complete fill, or a normal early end at the end of data
  kExitUsage = 2,          // the command line is wrong
  kExitTemplate = 3,       // the template could not be opened (or no Word or engine to open it)
  kExitDataFile = 4,       // the data file could not be opened, read or closed
  kExitLayoutFailure = 5,  // the fill stopped at a failure; what was written stays
  kExitOutput = 6,         // the filled document could not be written
  kExitUnplaced = 7,       // with --strict: the document is written, but values found no place
  // A checking run (--check) ends with kExitFilled when the fill would put every value in
  // place, with kExitCheckFound when it would not.
  kExitCheckFound = 1,
};

}  // namespace app
