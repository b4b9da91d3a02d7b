#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "system/process.h"

namespace sys {
namespace {

// What the child gets: the program's environment, with the given variables in place of the
// program's own.
std::vector<char*> Environment(const ProcessStart& start) {
  const auto named = [](std::string_view variable, const std::string& name) {
    return variable.size() > name.size() && variable.substr(0, name.size()) == name &&
           variable[name.size()] == '=';
  };
  std::vector<char*> envp;
  for (const std::string& e : start.environment) envp.push_back(const_cast<char*>(e.c_str()));
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view variable(*e);
    const auto replaced = [&](const std::string& given) {
      return named(variable, given.substr(0, given.find('=')));
    };
    if (std::none_of(start.environment.begin(), start.environment.end(), replaced)) {
      envp.push_back(*e);
    }
  }
  envp.push_back(nullptr);
  return envp;
}

// A parent that ignores SIGCHLD (against zombies) passes that on across exec; ignored, the
// kernel reaps children itself and waitpid never sees their end.
void RestoreChildSignal() {
  struct sigaction current {};
  if (::sigaction(SIGCHLD, nullptr, &current) != 0) return;
  const bool ignored = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN;
  if (ignored || (current.sa_flags & SA_NOCLDWAIT) != 0) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(SIGCHLD, &standard, nullptr);
  }
}

int Spawn(const ProcessStart& start, char* const* argv, char* const* envp, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (start.outputPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, start.outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  short flags = start.ownSession ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP;
  if (!start.ownSession) posix_spawnattr_setpgroup(&attributes, 0);
  if (start.unblockSignals) {
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    flags |= POSIX_SPAWN_SETSIGMASK;
  }
  posix_spawnattr_setflags(&attributes, flags);
  const int error = start.searchPath
                        ? posix_spawnp(&pid, argv[0], &actions, &attributes, argv, envp)
                        : posix_spawn(&pid, argv[0], &actions, &attributes, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return error;
}

// The keeper's answer to its parent's death: the whole group goes, the keeper with it.
extern "C" void KillOwnGroup(int) {
  ::kill(0, SIGKILL);
}

// Asks for signal when the parent ends; false when the parent has already ended (before the
// request could take effect). On systems without a parent-death signal, the group is ended by
// the program's own cleanup only.
bool SignalOnParentDeath([[maybe_unused]] int signal, [[maybe_unused]] pid_t parent) {
#ifdef __linux__
  if (::prctl(PR_SET_PDEATHSIG, signal) != 0) return true;
  return ::getppid() == parent;
#else
  return true;
#endif
}

void WriteError(int fd, int error) {
  while (::write(fd, &error, sizeof error) < 0 && errno == EINTR) {
  }
}

// The program itself, in the keeper's group: only async-signal-safe calls from here on, as the
// parent may have had threads.
[[noreturn]] void RunChild(const ProcessStart& start, char* const* argv, char* const* envp,
                           const sigset_t& mask, pid_t keeper, int errorPipe) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(SIGTERM, &standard, nullptr);
  ::sigprocmask(SIG_SETMASK, &mask, nullptr);
  if (!SignalOnParentDeath(SIGKILL, keeper)) ::_exit(127);
  const int in = ::open("/dev/null", O_RDONLY);
  const int out = start.outputPath.empty()
                      ? ::open("/dev/null", O_WRONLY)
                      : ::open(start.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) {
    WriteError(errorPipe, errno);
    ::_exit(127);
  }
  if (start.searchPath) {
    ::execvpe(argv[0], argv, envp);
  } else {
    ::execve(argv[0], argv, envp);
  }
  WriteError(errorPipe, errno);
  ::_exit(127);
}

// The keeper: leads the group, ends it when its parent (the program) ends, and otherwise waits
// for the program it runs and exits with its status.
[[noreturn]] void RunKeeper(const ProcessStart& start, char* const* argv, char* const* envp,
                            const sigset_t& mask, pid_t parent, const int errorPipe[2]) {
  ::setpgid(0, 0);
  struct sigaction end {};
  end.sa_handler = KillOwnGroup;
  sigemptyset(&end.sa_mask);
  ::sigaction(SIGTERM, &end, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (!SignalOnParentDeath(SIGTERM, parent)) KillOwnGroup(SIGTERM);
  ::close(errorPipe[0]);
  const pid_t keeper = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) RunChild(start, argv, envp, mask, keeper, errorPipe[1]);
  if (child < 0) {
    WriteError(errorPipe[1], errno);
    ::_exit(127);
  }
  ::close(errorPipe[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) ::_exit(127);
  }
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

int StartKept(const ProcessStart& start, char* const* argv, char* const* envp, pid_t& pid) {
  int errorPipe[2];
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) return errno;
  sigset_t mask;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  if (start.unblockSignals) sigemptyset(&mask);
  const pid_t parent = ::getpid();
  pid = ::fork();
  if (pid == 0) RunKeeper(start, argv, envp, mask, parent, errorPipe);
  const int forkError = errno;
  ::close(errorPipe[1]);
  if (pid < 0) {
    ::close(errorPipe[0]);
    return forkError;
  }
  ::setpgid(pid, pid);  // also here: the caller may signal the group before the keeper runs
  // The program's errno when it could not be started; nothing once it runs (the pipe closes on
  // exec).
  int error = 0;
  ssize_t got = 0;
  while ((got = ::read(errorPipe[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(errorPipe[0]);
  if (got == static_cast<ssize_t>(sizeof error)) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return error;
  }
  return 0;
}

}  // namespace

int StartProcess(const ProcessStart& start, pid_t& pid) {
  RestoreChildSignal();
  std::vector<char*> argv;
  for (const std::string& a : start.arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::vector<char*> envp = Environment(start);
  if (start.endsWithProgram && !start.ownSession) {
    return StartKept(start, argv.data(), envp.data(), pid);
  }
  return Spawn(start, argv.data(), envp.data(), pid);
}

}  // namespace sys
