// The fixed and the random sample positions.
#include "thumbnailer/frame_positions.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace kestrava {

FramePositions fixed_positions(double frame_count) {
  FramePositions p{};
  // The count is scaled as a double and cut only at the end: 10 frames give 1, 3, 5, 6, 8, and a
  // count of 0 gives index 0 five times.
  for (int n = 1; n <= 5; ++n) p[n - 1] = truncate_to_int64(frame_count * (n / 6.0));
  return p;
}

FramePositions random_positions(double frame_count, std::mt19937_64& rng) {
  const std::int64_t lo = truncate_to_int64(frame_count * 0.05);
  const std::int64_t hi = truncate_to_int64(frame_count * 0.95);
  // The distribution below needs lo <= hi, so this test comes first. A count of -1 still passes
  // with 0 and 0; -2 gives 0 and -1.
  if (hi < lo) {
    throw std::invalid_argument("empty range for random frame position (" + std::to_string(lo) + ", " +
                                std::to_string(hi) + ")");
  }
  std::uniform_int_distribution<long long> draw(lo, hi);
  FramePositions p{};
  for (auto& pn : p) pn = draw(rng);
  return p;
}

std::mt19937_64 unseeded_generator() {
  std::random_device rd;
  std::seed_seq seed{rd(), rd(), rd(), rd()};
  return std::mt19937_64(seed);
}

}  // namespace kestrava
