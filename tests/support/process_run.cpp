/*
 * Spawns child processes with posix_spawn, standard input from /dev/null and standard output to a
 * file in a temporary folder, standard error to another file or to a pseudo-terminal. Run polls
 * the child with wait4 every 10 ms until it exits or its time limit passes, reading the terminal
 * as it goes, then collects both outputs, the exit status and the resource usage. Other helpers
 * start a process with default signal handling, watch its state in /proc and look programs up on
 * the PATH.
 */
#include "tests/support/process_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "system/program_path.h"
#include "tests/support/docx_fixture.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace testing_support {
ProcessResult RunProgram(const std::string& program, std::vector<std::string> args) {
  args.insert(args.begin(), program);
  return RunProcess(args);
}

namespace {

// Runs argv with standard error to a file, or to a pseudo-terminal whose other end is read into
// the result as the program writes.
ProcessResult Run(const std::vector<std::string>& argv, std::chrono::seconds timeLimit,
                  bool terminal, unsigned short columns = 0) {
  // The folder lives until Run returns, after both output files have been read.
  const TempFolder folder;
  const std::string outPath = (folder.Path() / "out").string();
  const std::string errPath = (folder.Path() / "err").string();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With standard input from /dev/null, a program that reads input gets end of file instead of
  // waiting.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int master = -1;
  if (terminal) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
      throw std::runtime_error("cannot open a pseudo-terminal");
    }
    // Non-blocking, so readTerminal returns as soon as nothing is waiting instead of stalling the
    // poll loop.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    if (columns != 0) {
      struct winsize size {};
      size.ws_row = 24;
      size.ws_col = columns;
      // The size is set on the master side before the child opens the slave, always 24 rows high.
      ioctl(master, TIOCSWINSZ, &size);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, ptsname(master), O_RDWR | O_NOCTTY,
                                     0);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ProcessResult result;
  std::string terminalBytes;
  const auto readTerminal = [&] {
    char buffer[4096];
    // Reads until read gives 0 or fails, which it does with nothing waiting; reading during the
    // wait keeps the terminal's buffer from filling and blocking the child.
    for (ssize_t n; master >= 0 && (n = read(master, buffer, sizeof buffer)) > 0;) {
      terminalBytes.append(buffer, static_cast<size_t>(n));
    }
  };
  // When the spawn fails, status stays -1 and err names the program.
  if (spawned != 0) {
    if (master >= 0) close(master);
    result.err = "cannot start " + argv[0];
    return result;
  }

  const auto deadline = std::chrono::steady_clock::now() + timeLimit;
  int wait = 0;
  rusage usage{};
  // wait4 with WNOHANG gives 0 while the child still runs; on the deadline the child is killed and
  // then reaped, so it leaves no zombie.
  while (wait4(pid, &wait, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      wait4(pid, &wait, 0, &usage);
      result.timedOut = true;
      break;
    }
    readTerminal();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last read after the exit catches what the child wrote just before it ended.
  readTerminal();
  if (master >= 0) close(master);
  // A status is set only for a normal exit; a child ended by a signal or killed for time keeps -1.
  if (!result.timedOut && WIFEXITED(wait)) result.status = WEXITSTATUS(wait);
  // On Linux ru_maxrss is already in KiB; the processor time adds user and system seconds and
  // microseconds.
  result.peakMemoryKiB = usage.ru_maxrss;
  result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  result.out = ReadFileBytes(outPath);
  result.err = terminal ? terminalBytes : ReadFileBytes(errPath);
  return result;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::seconds timeLimit) {
  return Run(argv, timeLimit, false);
}

ProcessResult RunOnTerminal(const std::vector<std::string>& argv, std::chrono::seconds timeLimit,
                            unsigned short columns) {
  return Run(argv, timeLimit, true, columns);
}

pid_t StartWithDefaultSignals(std::vector<std::string> args, std::vector<std::string> env) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, s);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  // posix_spawn does not search the PATH, so args[0] must be a path; the child is not waited for
  // here, so the caller must reap it.
  const int spawned = posix_spawn(&pid, argv[0], nullptr, &attributes, argv.data(),
                                  env.empty() ? environ : envp.data());
  posix_spawnattr_destroy(&attributes);
  return spawned == 0 ? pid : -1;
}

bool RunsAfterAWhile(pid_t pid) {
  // Polls up to 100 times at 50 ms, about five seconds; an unreadable stat file reads as empty and
  // counts as not running.
  for (int i = 0; i < 100; ++i) {
    // The state follows the name in parentheses: Z (zombie) or X (dead) is no longer running.
    const std::string stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
    // The last ')' is used because the process name in parentheses may itself hold ')' or spaces.
    const size_t end = stat.rfind(')');
    if (end == std::string::npos || end + 2 >= stat.size() || stat[end + 2] == 'Z' ||
        stat[end + 2] == 'X') {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

std::string FoundOnPath(const std::string& program) {
  return sys::FindOnPath(program);
}

bool OnPath(const std::string& program) {
  return !FoundOnPath(program).empty();
}

}  // namespace testing_support
