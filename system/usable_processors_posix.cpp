/*
 * Counts the processors in this process's affinity set, kept between 1 and 64.
 */
#include <sched.h>

#include <algorithm>
#include <thread>

#include "system/usable_processors.h"

namespace sys {

unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  const int counted = sched_getaffinity(0, sizeof set, &set) == 0
                          ? CPU_COUNT(&set)
                          : static_cast<int>(std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::clamp(counted, 1, 64));
}

}  // namespace sys
