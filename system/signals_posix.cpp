/*
 * Hands SIGINT, SIGTERM and SIGHUP to one detached thread, which cleans up the interrupted run and
 * exits.
 */
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "system/interruption.h"

namespace sys {

void EndInterruptedRunsCleanly() {
  static std::once_flag once;
  std::call_once(once, [] {
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, s);
    // Threads started after this inherit the block, so sigwait here takes the signal.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals] {
      int received = 0;
      while (sigwait(&signals, &received) != 0) {
      }
      CleanUpInterruptedRun();
      // 128 plus the signal's number, as a shell reports it.
      _exit(128 + received);
    }).detach();
  });
}

}  // namespace sys
