#include "tests/support/process_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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

ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::seconds timeLimit) {
  const TempFolder folder;
  const std::string outPath = (folder.Path() / "out").string();
  const std::string errPath = (folder.Path() / "err").string();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ProcessResult result;
  if (spawned != 0) {
    result.err = "cannot start " + argv[0];
    return result;
  }

  const auto deadline = std::chrono::steady_clock::now() + timeLimit;
  int wait = 0;
  rusage usage{};
  while (wait4(pid, &wait, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      wait4(pid, &wait, 0, &usage);
      result.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!result.timedOut && WIFEXITED(wait)) result.status = WEXITSTATUS(wait);
  result.peakMemoryKiB = usage.ru_maxrss;
  result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  result.out = ReadFileBytes(outPath);
  result.err = ReadFileBytes(errPath);
  return result;
}

std::string FoundOnPath(const std::string& program) {
  return sys::FindOnPath(program);
}

bool OnPath(const std::string& program) {
  return !FoundOnPath(program).empty();
}

}  // namespace testing_support
