// The process's heap and the system: handing freed memory back.
#pragma once

namespace kestrava {

// Gives the pages that the C library's heap holds free back to the system, so that a large
// request's freed memory does not stay resident with the process. Cheap to call when little
// is free; does nothing where the library returns free pages by itself.
void release_free_memory();

// Gives every large block (1 MiB and more) pages of its own, which go back to the system as
// soon as the block is freed. The C library would otherwise raise that bound by itself after
// each large block freed (up to 32 MiB), and the request texts, listing pieces and uploads of
// requests side by side would then come out of the threads' arenas and stay there, spread
// over pages that cannot be returned. Called once at start, before any thread of ours. Does
// nothing where the library has no such bound.
void keep_large_blocks_apart();

}  // namespace kestrava
