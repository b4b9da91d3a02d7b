// Prints the arguments of its own command line, as the programs split it, one to a line.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "app/command_line.h"

int main() {
  _setmode(_fileno(stdout), _O_BINARY);
  for (const std::string& argument : app::SplitCommandLine(GetCommandLineA())) {
    std::fwrite(argument.data(), 1, argument.size(), stdout);
    std::fputc('\n', stdout);
  }
  return 0;
}
