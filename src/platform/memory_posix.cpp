// Handing freed heap memory back on POSIX systems: glibc keeps freed small blocks in its
// arenas until it is told to return whole free pages.
#ifndef _WIN32

#include "platform/memory.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kestrava {

namespace {
// Measured with bench/memory.sh and eight listings of 100,000 records side by side: 10 s after
// a minute of mixed load the working set keeps under 20 MiB over idle (some 300 MiB with the
// library's moving bound), and the listings side by side take 1.1 to 1.3 times as long.
constexpr int kLargeBlock = 1 << 20;
}  // namespace

void keep_large_blocks_apart() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, kLargeBlock);
#endif
}

void release_free_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace kestrava

#endif  // !_WIN32
