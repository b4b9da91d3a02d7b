// Runs a program as a child process, as a user would from a shell, and collects what it printed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
  int status = -1;  // the exit status; -1 when the program was killed or did not start
  bool timedOut = false;
  std::string out;         // standard output
  std::string err;         // standard error
  long peakMemoryKiB = 0;  // the largest resident set the program reached
  double cpuSeconds = 0;   // the processor time the program used, user and system
};

// Runs argv[0] (searched on the PATH when it holds no '/') with the arguments as given, no
// shell, standard input closed; kills it after the time limit.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         std::chrono::seconds timeLimit = std::chrono::seconds(60));

// RunProcess with standard error on a pseudo-terminal, as when a user runs the program in one:
// err holds what the terminal received (its line discipline turns "\n" into "\r\n"). The
// terminal is columns wide (0: as the system makes it).
ProcessResult RunOnTerminal(const std::vector<std::string>& argv,
                            std::chrono::seconds timeLimit = std::chrono::seconds(60),
                            unsigned short columns = 0);

// RunProcess of the program followed by the arguments.
ProcessResult RunProgram(const std::string& program, std::vector<std::string> args);

// Starts a program with the signals at their defaults, whatever the test runner ignores, in the
// given environment (the test's own when none); its id, or -1.
pid_t StartWithDefaultSignals(std::vector<std::string> args, std::vector<std::string> env = {});

// Whether the process still runs (a zombie does not) after a few seconds at most: what a signal
// ended may take a moment to go.
bool RunsAfterAWhile(pid_t pid);

// Where a program of that name is found on the PATH; empty when it is on none.
std::string FoundOnPath(const std::string& program);
// True when a program of that name is found on the PATH.
bool OnPath(const std::string& program);

}  // namespace testing_support
