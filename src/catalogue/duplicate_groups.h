// The duplicate finder's rule: which videos are likely copies of one another, judged by the
// perceptual hashes of their five frames and by their durations.
#pragma once

#include <cstdint>
#include <vector>

#include "store/video_hashes.h"

namespace kestrava {

inline constexpr int kDefaultDuplicateDistance = 6;
inline constexpr int kMaxDuplicateDistance = 16;
// Two copies of one video may differ this much in duration (another container, a cut end).
inline constexpr double kDuplicateDurationSlack = 2.0;

// Two videos match when their durations are both known (above 0) and differ by at most
// kDuplicateDurationSlack seconds, and at least four of their five frame pairs (frame n with
// frame n) differ in at most `distance` bits.
bool videos_match(const FrameHashes& a, const FrameHashes& b, int distance);

// The groups of videos joined by matches (a match of A with B and of B with C puts all three
// in one group), each group's ids ascending; the largest group first, groups of one size by
// their smallest id. Videos that match nothing are in no group.
// Cost: the videos sorted by duration, each compared only with those within the slack.
std::vector<std::vector<std::int64_t>> duplicate_groups(std::vector<FrameHashes> videos, int distance);

}  // namespace kestrava
