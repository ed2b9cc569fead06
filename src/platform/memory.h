// The C library's heap: handing free memory back to the operating system.
#pragma once

namespace kestrava {

// Returns the heap's whole free pages to the operating system where the C library keeps
// them otherwise (glibc keeps freed small blocks resident until told); elsewhere it may do
// nothing. Cheap enough to call every few thousand freed records.
void release_free_memory();

}  // namespace kestrava
