/*
 * Asks the kernel for standard error's window size; 0 when that fails.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include "system/terminal.h"

namespace sys {

int StandardErrorColumns() {
  struct winsize size {};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace sys
