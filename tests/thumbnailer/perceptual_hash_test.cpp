// The perceptual hash: near copies of a picture hash alike, other pictures do not.
#include <gtest/gtest.h>

#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "thumbnailer/perceptual_hash.h"

namespace kestrava {
namespace {

// A picture with structure at several scales: gradients, a circle and a bar at `shift`.
cv::Mat picture(int shift) {
  // 360 rows by 640 columns in BGR. Blue rises with x (127 at x = 320), green rises with y, and
  // red is a diagonal ramp that wraps at 256: at x = 100, y = 200 it is 300 % 256 = 44 for shift 0
  // and 65 for shift 3.
  cv::Mat img(360, 640, CV_8UC3);
  for (int y = 0; y < img.rows; ++y)
    for (int x = 0; x < img.cols; ++x)
      img.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(x * 255 / 640), static_cast<uchar>(y * 255 / 360),
                                          static_cast<uchar>((x + y + shift * 7) % 256));
  // Shift 3 moves the centre from x = 160 to 280 and the bar's top from y = 40 to 130; the
  // thickness of -1 fills both shapes.
  cv::circle(img, {160 + shift * 40, 180}, 90, {255, 255, 255}, -1);
  cv::rectangle(img, {400, 40 + shift * 30}, {600, 120 + shift * 30}, {0, 0, 0}, -1);
  return img;
}

// A lossy round trip in memory; the result has three channels whatever the input had.
cv::Mat through_jpeg(const cv::Mat& img, int quality) {
  std::vector<uchar> bytes;
  cv::imencode(".jpg", img, bytes, {cv::IMWRITE_JPEG_QUALITY, quality});
  return cv::imdecode(bytes, cv::IMREAD_COLOR);
}

TEST(PerceptualHash, NearCopiesStayCloseAndOtherPicturesDoNot) {
  const cv::Mat original = picture(0);
  const std::uint64_t h = perceptual_hash(original);
  cv::Mat smaller, grey;
  cv::resize(original, smaller, {320, 180}, 0, 0, cv::INTER_AREA);
  cv::cvtColor(original, grey, cv::COLOR_BGR2GRAY);

  EXPECT_EQ(perceptual_hash(original.clone()), h);
  EXPECT_LE(hash_distance(perceptual_hash(smaller), h), 4);
  EXPECT_LE(hash_distance(perceptual_hash(through_jpeg(original, 40)), h), 4);
  EXPECT_LE(hash_distance(perceptual_hash(grey), h), 4);
  // The gap between at most 4 differing bits for copies and at least 12 here, out of 64, leaves
  // room for a threshold between them.
  EXPECT_GE(hash_distance(perceptual_hash(picture(3)), h), 12);
}

TEST(PerceptualHash, EmptyFrameHashesToZeroAndDistanceCountsBits) {
  // An empty frame gives a plain 0 rather than an error.
  EXPECT_EQ(perceptual_hash(cv::Mat()), 0u);
  EXPECT_EQ(hash_distance(0, 0), 0);
  EXPECT_EQ(hash_distance(0, ~0ULL), 64);
  // 1011 xor 0001 is 1010, which has two bits set.
  EXPECT_EQ(hash_distance(0b1011, 0b0001), 2);
}

}  // namespace
}  // namespace kestrava
