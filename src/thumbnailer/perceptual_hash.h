// A 64-bit perceptual hash of a picture, for telling copies of one video apart from others:
// two frames that look alike (another encode, another size) differ in few bits.
#pragma once

#include <cstdint>

#include <opencv2/core.hpp>

namespace kestrava {

// The DCT hash: the picture in grey, shrunk to 32 x 32 by area averaging, its 2-D DCT, and of
// the 8 x 8 lowest frequencies one bit each, set where the coefficient lies above their median
// (bit 63 for (0,0), then row by row). A frame with no pixels hashes to 0.
std::uint64_t perceptual_hash(const cv::Mat& bgr_frame);

// The number of bits in which two hashes differ.
int hash_distance(std::uint64_t a, std::uint64_t b);

}  // namespace kestrava
