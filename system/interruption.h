// What a run leaves behind while it works, for a run that a signal ends: temporary files and
// folders it has made, the process groups it has started and a line it has begun on a terminal. The
// front, on SIGINT, SIGTERM or SIGHUP, calls CleanUpInterruptedRun before it exits, so an
// interrupted run leaves no temporary output, no conversion folder and no office behind.
#pragma once

#include <functional>
#include <ostream>
#include <string>

namespace sys {

// A temporary file or folder, removed by CleanUpInterruptedRun while the object lives. The
// owner removes it itself on every normal path; the object only takes it out of the list.
class InterruptCleanupPath {
 public:
  // Makes the file or folder through make, which returns its path (or raises), and lists it in
  // the same step: an interruption finds it either not made yet or listed.
  explicit InterruptCleanupPath(const std::function<std::string()>& make);
  ~InterruptCleanupPath();
  const std::string& Path() const { return path_; }
  InterruptCleanupPath(const InterruptCleanupPath&) = delete;
  InterruptCleanupPath& operator=(const InterruptCleanupPath&) = delete;

 private:
  std::string path_;
};

// A child's process group, killed by CleanUpInterruptedRun while the object lives.
class InterruptCleanupGroup {
 public:
  // Starts the group through start, which returns its id (or raises), and lists it in the same
  // step: an interruption finds it either not started yet or listed.
  explicit InterruptCleanupGroup(const std::function<int()>& start);
  ~InterruptCleanupGroup();
  InterruptCleanupGroup(const InterruptCleanupGroup&) = delete;
  InterruptCleanupGroup& operator=(const InterruptCleanupGroup&) = delete;

 private:
  int processGroup_;
};

// A line that a run has begun on a terminal and not yet ended: CleanUpInterruptedRun ends it
// with a line break, so that the shell's prompt does not land on it. What the run writes on the
// line goes through Write, never at the same time as the cleanup.
class InterruptCleanupLine {
 public:
  explicit InterruptCleanupLine(std::ostream& out);
  ~InterruptCleanupLine();
  InterruptCleanupLine(const InterruptCleanupLine&) = delete;
  InterruptCleanupLine& operator=(const InterruptCleanupLine&) = delete;

  void Write(const std::string& text);

 private:
  std::ostream& out_;
};

// Kills every listed process group, ends every listed line, then removes every listed path. Called
// from the thread that receives the signal, never from a signal handler.
void CleanUpInterruptedRun();

// POSIX: SIGINT, SIGTERM and SIGHUP are taken from here on by a thread of their own instead of
// a handler: it removes what the run has left behind (the temporary output, a conversion's
// folder and its office) with ordinary calls, then ends the program with 128 + the signal's
// number.
void EndInterruptedRunsCleanly();

}  // namespace sys
