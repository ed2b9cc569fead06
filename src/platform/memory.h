// The process's heap and the system: handing freed memory back.
#pragma once

namespace kestrava {

// Gives the pages that the C library's heap holds free back to the system, so that a large
// request's freed memory does not stay resident with the process. Cheap to call when little
// is free; does nothing where the library returns free pages by itself.
void release_free_memory();

}  // namespace kestrava
