// The processors that this process may run on: what the engine's large saves spread their work
// over.
#pragma once

namespace sys {

// The processors that this process may run on (its affinity, so taskset and containers count),
// at least 1 and at most 64.
unsigned UsableProcessors();

}  // namespace sys
