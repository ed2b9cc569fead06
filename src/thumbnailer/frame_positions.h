// Where the five frames of a thumbnail set are taken: frame indexes counted from 0.
#pragma once

#include <array>
#include <cstdint>
#include <random>

#include "common/saturate.h"

namespace kestrava {

using FramePositions = std::array<std::int64_t, 5>;

// pn = trunc(frame_count * (n / 6.0)) for n = 1 to 5 (100 frames: 16, 33, 50, 66, 83).
FramePositions fixed_positions(double frame_count);

// Five independent draws, in order, each uniform over lo..hi (both included), where
// lo = trunc(frame_count * 0.05) and hi = trunc(frame_count * 0.95); unsorted, repeats allowed.
// Throws std::invalid_argument when hi < lo (a frame count of -2 or less).
FramePositions random_positions(double frame_count, std::mt19937_64& rng);

// A generator seeded from the system's random source, one per task run, so that the draws
// differ from run to run.
std::mt19937_64 unseeded_generator();

}  // namespace kestrava
