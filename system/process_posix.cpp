#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "system/process.h"

namespace sys {

int StartProcess(const ProcessStart& start, pid_t& pid) {
  std::vector<char*> argv;
  for (const std::string& a : start.arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : start.environment) envp.push_back(const_cast<char*>(e.c_str()));
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view variable(*e);
    const auto replaced = [&](const std::string& given) {
      const size_t name = given.find('=');
      return variable.substr(0, name + 1) == std::string_view(given).substr(0, name + 1);
    };
    if (std::none_of(start.environment.begin(), start.environment.end(), replaced)) {
      envp.push_back(*e);
    }
  }
  envp.push_back(nullptr);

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
  const int error =
      start.searchPath
          ? posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data())
          : posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return error;
}

}  // namespace sys
