// Handing freed heap memory back on Windows: the process heap decommits free pages on its
// own, so there is nothing to ask for.
#ifdef _WIN32

#include "platform/memory.h"

namespace kestrava {

void release_free_memory() {}

}  // namespace kestrava

#endif  // _WIN32
