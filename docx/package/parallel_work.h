// Work spread over a bounded pool of threads: the engine's large saves deflate and write out
// their parts on every processor that the process may run on.
#pragma once

#include <cstddef>
#include <functional>

namespace docx {

// Runs task(0) ... task(count - 1), each once, on at most `threads` threads, the calling thread
// among them (fewer when the system has no more to give), and returns when all have run.
// `worker` (below the thread count) tells the task which thread runs it, for state that each
// thread keeps. After a task throws, no further task starts; the first exception is rethrown.
void RunInParallel(size_t count, unsigned threads,
                   const std::function<void(size_t task, unsigned worker)>& task);

}  // namespace docx
