// The DCT perceptual hash of a frame.
#include "thumbnailer/perceptual_hash.h"

#include <algorithm>
#include <array>
#include <bit>

#include <opencv2/imgproc.hpp>

namespace kestrava {

std::uint64_t perceptual_hash(const cv::Mat& bgr_frame) {
  if (bgr_frame.empty()) return 0;
  cv::Mat grey;
  if (bgr_frame.channels() == 3) {
    cv::cvtColor(bgr_frame, grey, cv::COLOR_BGR2GRAY);
  } else if (bgr_frame.channels() == 4) {
    cv::cvtColor(bgr_frame, grey, cv::COLOR_BGRA2GRAY);
  } else {
    grey = bgr_frame;
  }
  cv::Mat small;
  cv::resize(grey, small, cv::Size(32, 32), 0, 0, cv::INTER_AREA);
  cv::Mat real;
  small.convertTo(real, CV_32F);
  cv::Mat freq;
  cv::dct(real, freq);

  std::array<float, 64> low{};
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) low[r * 8 + c] = freq.at<float>(r, c);
  // The median over the 63 coefficients after (0,0): the mean brightness would otherwise
  // weigh on the threshold of every picture.
  std::array<float, 63> rest{};
  std::copy(low.begin() + 1, low.end(), rest.begin());
  std::nth_element(rest.begin(), rest.begin() + 31, rest.end());
  const float median = rest[31];

  std::uint64_t hash = 0;
  for (int i = 0; i < 64; ++i)
    if (low[i] > median) hash |= std::uint64_t{1} << (63 - i);
  return hash;
}

int hash_distance(std::uint64_t a, std::uint64_t b) { return std::popcount(a ^ b); }

}  // namespace kestrava
