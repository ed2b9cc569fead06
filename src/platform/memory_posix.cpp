// The heap on POSIX systems: glibc's malloc_trim; other C libraries give pages back alone.
#ifndef _WIN32

#include "platform/memory.h"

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

#endif
