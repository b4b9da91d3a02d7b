/*
 * Reads the width of the console window that standard error shows.
 */
#include <windows.h>

#include "system/terminal.h"

namespace sys {

int StandardErrorColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
  // The bounds are inclusive: Left 0 and Right 79 give 80.
  return info.srWindow.Right - info.srWindow.Left + 1;
}

}  // namespace sys
