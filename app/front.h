// The front of the platform that the program is built for.
#pragma once

#ifdef _WIN32
#include "app/windows_front.h"
#else
#include "app/console_front.h"
#endif

namespace app {

inline int RunFront(const Program& program, [[maybe_unused]] int argc,
                    [[maybe_unused]] char** argv) {
#ifdef _WIN32
  // The Windows programs split their own command line, as they always have.
  return RunWindowsFront(program);
#else
  return RunConsoleFront(program, argc, argv);
#endif
}

}  // namespace app
