// The process's heap and the system: handing freed memory back.
#pragma once

namespace kestrava {

// Gives the pages that the C library's heap holds free back to the system, so that a large
// request's freed memory does not stay resident with the process. Cheap to call when little
// is free; does nothing where the library returns free pages by itself.
void release_free_memory();

// Keeps the C library's heap to a few arenas however many threads allocate: with one arena
// per worker thread, requests side by side leave their freed memory spread over many arenas,
// whose partly used pages cannot go back to the system. Called once at start, before the
// worker threads exist. Does nothing where the library keeps no such arenas.
void limit_heap_arenas();

}  // namespace kestrava
