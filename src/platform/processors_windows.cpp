// The processors of the process's affinity mask on Windows (of its processor group).
#ifdef _WIN32

#include "platform/processors.h"

#include <windows.h>

#include <bitset>
#include <thread>

namespace kestrava {

std::size_t usable_processors() {
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return std::bitset<sizeof(DWORD_PTR) * 8>(static_cast<unsigned long long>(process)).count();
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

}  // namespace kestrava

#endif
