/*
 * Keeps one process-wide list, under one mutex, of temporary paths, started process groups and
 * begun terminal lines. Each guard class lists its item in its constructor under the lock, running
 * the make or start callback while holding it, and unlists it in its destructor.
 * CleanUpInterruptedRun takes the same lock and never releases it, so after it any guard's
 * constructor, destructor or Write blocks; the caller must end the program. Write holds the lock
 * too, so text never interleaves with the cleanup's line break.
 */
#include "system/interruption.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

namespace sys {
namespace {

struct Leftovers {
  std::mutex mutex;
  std::vector<std::string> paths;
  std::vector<int> groups;
  std::vector<std::ostream*> lines;
};

// Built on first use.
Leftovers& TheLeftovers() {
  static Leftovers leftovers;
  return leftovers;
}

// Removes the first equal item only; an item not listed is ignored.
template <typename T>
void Erase(std::vector<T>& list, const T& item) {
  const auto found = std::find(list.begin(), list.end(), item);
  if (found != list.end()) list.erase(found);
}

}  // namespace

InterruptCleanupPath::InterruptCleanupPath(const std::function<std::string()>& make) {
  Leftovers& leftovers = TheLeftovers();
  // Held across make, so the cleanup finds the path either not made yet or listed.
  const std::lock_guard lock(leftovers.mutex);
  path_ = make();
  leftovers.paths.push_back(path_);
}

InterruptCleanupPath::~InterruptCleanupPath() {
  Leftovers& leftovers = TheLeftovers();
  const std::lock_guard lock(leftovers.mutex);
  Erase(leftovers.paths, path_);
}

InterruptCleanupGroup::InterruptCleanupGroup(const std::function<int()>& start) {
  Leftovers& leftovers = TheLeftovers();
  const std::lock_guard lock(leftovers.mutex);
  processGroup_ = start();
  leftovers.groups.push_back(processGroup_);
}

InterruptCleanupGroup::~InterruptCleanupGroup() {
  Leftovers& leftovers = TheLeftovers();
  const std::lock_guard lock(leftovers.mutex);
  Erase(leftovers.groups, processGroup_);
}

InterruptCleanupLine::InterruptCleanupLine(std::ostream& out) : out_(out) {
  Leftovers& leftovers = TheLeftovers();
  const std::lock_guard lock(leftovers.mutex);
  leftovers.lines.push_back(&out_);
}

InterruptCleanupLine::~InterruptCleanupLine() {
  Leftovers& leftovers = TheLeftovers();
  const std::lock_guard lock(leftovers.mutex);
  Erase(leftovers.lines, &out_);
}

void InterruptCleanupLine::Write(const std::string& text) {
  const std::lock_guard lock(TheLeftovers().mutex);
  out_ << text << std::flush;
}

void CleanUpInterruptedRun() {
  Leftovers& leftovers = TheLeftovers();
  // Held to the end: the run cannot start or finish a step meanwhile.
  leftovers.mutex.lock();
#ifndef _WIN32
  for (int group : leftovers.groups) {
    ::kill(-group, SIGKILL);
    int status = 0;
    ::waitpid(group, &status, 0);  // the group's leader, our child
  }
#endif
  for (std::ostream* line : leftovers.lines) *line << "\n" << std::flush;
  // Paths go after the groups are killed, so no child still writes in them; the error code keeps a
  // failed removal from throwing and the rest are still tried.
  for (const std::string& path : leftovers.paths) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
}

}  // namespace sys
