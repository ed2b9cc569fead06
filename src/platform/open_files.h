// How many descriptors (sockets included) the process may hold open at once.
#pragma once

#include <cstddef>

namespace kestrava {

// Raises the process's soft limit of open files to its hard limit where there is one, and
// returns the limit now in force (a large number where the system sets none per process).
std::size_t raise_open_file_limit();

}  // namespace kestrava
