// Collecting the perceptual hashes of a video's five frames while its set is made, and
// taking them from a set made earlier.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <opencv2/core.hpp>

#include "store/video_hashes.h"

namespace kestrava {

// The hashes of frames 1 to 5 as the sampler decodes them; complete only when all five came.
class FrameHashCollector {
 public:
  void add(int n, const cv::Mat& decoded_frame);  // n from 1 to 5
  bool complete() const;
  // The row of the five hashes with `duration` when complete; nullopt otherwise (the stored
  // row, if any, is left as it is).
  std::optional<FrameHashes> row(std::int64_t video_id, std::optional<double> duration) const;

 private:
  std::array<std::optional<std::uint64_t>, 5> hashes_;
};

// The hashes of the five stored frame images of `video_id`; nullopt when one is missing or
// does not decode.
std::optional<std::array<std::uint64_t, 5>> hashes_of_stored_set(std::int64_t video_id);

}  // namespace kestrava
