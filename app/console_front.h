// The console front (POSIX): runs one fill from the command line and reports its outcome.
#pragma once

#include "app/batch_run.h"

namespace app {

// Returns the exit status; a failure is printed as "PROGRAM: message" on standard error.
int RunConsoleFront(const Program& program, int argc, char** argv);

}  // namespace app
