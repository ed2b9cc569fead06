// Conversions from double to integer that saturate instead of overflowing.
#include "common/saturate.h"

#include <cmath>
#include <limits>

namespace kestrava {

std::int64_t truncate_to_int64(double d) {
  if (std::isnan(d)) return 0;
  // 2^63 is exactly representable; anything at or beyond it saturates.
  constexpr double kLimit = 9223372036854775808.0;
  if (d >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (d < -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);  // conversion truncates toward zero
}

}  // namespace kestrava
