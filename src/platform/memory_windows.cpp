// The heap on Windows: the C run-time's _heapmin hands the free heap pages back.
#ifdef _WIN32

#include "platform/memory.h"

#include <malloc.h>

namespace kestrava {

void release_free_memory() { _heapmin(); }

// The C run-time's heap on Windows is the process heap, which gives large blocks pages of
// their own by itself.
void keep_large_blocks_apart() {}

}  // namespace kestrava

#endif
