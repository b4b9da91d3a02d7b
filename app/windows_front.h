// The Windows front: the main window Form1 with its button Word1, one fill at start-up, the
// standard error box for a failure, and the exit status of the last run.
#pragma once

#include "app/batch_run.h"

namespace app {

// Reads the command line from GetCommandLineA and returns the exit status.
int RunWindowsFront(const Program& program);

}  // namespace app
