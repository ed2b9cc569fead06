// How many processors the program may run on: those of its affinity (a program started under
// a restricted set, as by `taskset` or a job object, gets that set's size), at least one.
#pragma once

#include <cstddef>

namespace kestrava {

std::size_t usable_processors();

}  // namespace kestrava
