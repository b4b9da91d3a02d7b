/*
 * Runs tasks on helper threads and the calling thread, each pulling the next index from one shared
 * atomic counter; the first exception is kept under a mutex and rethrown only after every helper
 * has joined.
 */
#include "docx/package/parallel_work.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace docx {

void RunInParallel(size_t count, unsigned threads,
                   const std::function<void(size_t task, unsigned worker)>& task) {
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureMutex;
  const auto work = [&](unsigned worker) {
    try {
      for (size_t i = next++; i < count; i = next++) task(i, worker);
    } catch (...) {
      // Pushing the counter to count makes every thread's next fetch fail the loop test, so no new
      // task starts.
      next = count;
      const std::lock_guard<std::mutex> lock(failureMutex);
      if (!failure) failure = std::current_exception();
    }
  };
  // At least one worker, never more than tasks: count 3 with 8 threads gives 3; threads 0 gives 1.
  const auto workers = static_cast<unsigned>(std::clamp<size_t>(count, 1, std::max(threads, 1u)));
  std::vector<std::thread> helpers;
  helpers.reserve(workers - 1);
  for (unsigned worker = 1; worker < workers; ++worker) {
    try {
      helpers.emplace_back(work, worker);
    } catch (const std::system_error&) {
      break;  // the threads there are do the work
    }
  }
  // The caller is worker 0, so with no helpers every task still runs here.
  work(0);
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace docx
