// Finding a program on the PATH, the one way the programs and their tests look for one.
#pragma once

#include <string>

namespace sys {

// The first folder of the PATH that holds an executable file of that name, joined with the
// name; an empty string when none does.
std::string FindOnPath(const std::string& program);

}  // namespace sys
