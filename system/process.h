// Starting a program as a child process, without a shell: the one place that spawns.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace sys {

struct ProcessStart {
  // The program and its arguments; the program is a path, or a name looked up on the PATH
  // when searchPath is set.
  std::vector<std::string> arguments;
  bool searchPath = false;
  // Standard output and error go to this file (created 0600), else to /dev/null; standard
  // input is always /dev/null.
  std::string outputPath;
  // In a session of its own (it outlives the program, and the user's Ctrl-C does not reach
  // it), else in a process group of its own (which the caller can stop as a whole).
  bool ownSession = false;
  // The group ends with the program, however the program ends (SIGKILL included): the process
  // returned is a keeper that leads the group, runs the program as its child and exits with its
  // status (128 + the signal's number when a signal ended it); when the program is gone, the
  // keeper kills the whole group (on Linux, told by a parent-death signal, which follows the
  // thread that starts it: start it from one that lives as long as the program). Not with
  // ownSession.
  bool endsWithProgram = false;
  // Starts with no signal blocked, whatever the program blocks for its own handling.
  bool unblockSignals = false;
  // Variables ("NAME=value") that the process gets in place of the program's own of that name.
  std::vector<std::string> environment;
};

// Starts the process and stores its id in pid; returns 0, or the errno value of the failure
// (ENOENT: no such program). Before it starts, a SIGCHLD that the program's parent left ignored
// is given back its default disposition: ignored, the child's end could not be waited for.
int StartProcess(const ProcessStart& start, pid_t& pid);

}  // namespace sys
