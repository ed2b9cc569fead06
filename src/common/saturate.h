// Conversions from double to integer that saturate instead of overflowing.
#pragma once

#include <cstdint>

namespace kestrava {

// A double truncated toward zero; NaN gives 0 and values beyond 64 bits saturate
// (a plain cast of such a value is undefined behaviour).
std::int64_t truncate_to_int64(double d);

}  // namespace kestrava
