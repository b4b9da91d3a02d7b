/*
 * Counts the set bits of the process affinity mask, kept between 1 and 64.
 */
#include <windows.h>

#include <algorithm>
#include <bitset>
#include <thread>

#include "system/usable_processors.h"

namespace sys {

unsigned UsableProcessors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  const size_t counted = GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0
                             ? std::bitset<sizeof(DWORD_PTR) * 8>(process).count()
                             : std::thread::hardware_concurrency();
  return static_cast<unsigned>(std::clamp<size_t>(counted, 1, 64));
}

}  // namespace sys
