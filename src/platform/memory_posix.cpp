// Handing freed heap memory back on POSIX systems: glibc keeps freed small blocks in its
// arenas until it is told to return whole free pages.
#ifndef _WIN32

#include "platform/memory.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kestrava {

void release_free_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace kestrava

#endif  // !_WIN32
