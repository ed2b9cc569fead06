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
// Two arenas: the main thread's and one the workers share. Measured with the memory bench: the
// working set after a load of requests side by side keeps about a third of what one arena per
// thread keeps, with the same figures for the listing.
constexpr int kHeapArenas = 2;
}  // namespace

void limit_heap_arenas() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, kHeapArenas);
#endif
}

void release_free_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace kestrava

#endif  // !_WIN32
