// The heap on Windows: the C run-time's _heapmin hands the free heap pages back.
#ifdef _WIN32

#include "platform/memory.h"

#include <malloc.h>

namespace kestrava {

void release_free_memory() { _heapmin(); }

}  // namespace kestrava

#endif
