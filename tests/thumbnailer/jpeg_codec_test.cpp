// The JPEG codec of the thumbnail sets against OpenCV's own: the same bytes out, and the same
// pixels back at a reduced size, for the shapes a set's images come in.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "support/test_env.h"
#include "thumbnailer/jpeg_codec.h"

namespace kestrava {
namespace {

// A picture with edges, gradients and noise, so that every table and block matters.
cv::Mat picture(int cols, int rows, int channels) {
  cv::Mat m(rows, cols, channels == 3 ? CV_8UC3 : CV_8UC1);
  cv::RNG rng(static_cast<std::uint64_t>(cols) * 7919u + static_cast<std::uint64_t>(rows));
  rng.fill(m, cv::RNG::UNIFORM, 0, 256);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x)
      if ((x / 9 + y / 5) % 3 == 0) m.ptr<unsigned char>(y)[x * channels] = static_cast<unsigned char>(x * 255 / cols);
  return m;
}

struct Shape {
  int cols, rows, channels, quality;
};

TEST(JpegCodec, EncodesTheBytesOfOpenCVsEncoderAndDecodesItsReducedPixels) {
  testing::TempWorkdir wd;
  const Shape shapes[] = {{320, 180, 3, 85}, {317, 143, 3, 85}, {1, 1, 3, 85}, {64, 48, 1, 85}, {33, 17, 3, 100}, {40, 30, 3, 0}};
  for (const Shape& s : shapes) {
    SCOPED_TRACE(std::to_string(s.cols) + "x" + std::to_string(s.rows) + "x" + std::to_string(s.channels));
    const cv::Mat image = picture(s.cols, s.rows, s.channels);
    std::vector<unsigned char> expected;
    ASSERT_TRUE(cv::imencode(".jpg", image, expected, {cv::IMWRITE_JPEG_QUALITY, s.quality}));
    const std::vector<unsigned char> ours = encode_jpeg(image, s.quality);
    EXPECT_EQ(ours, expected);

    const std::string path = wd.file("frame.jpg");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(ours.data()), static_cast<std::streamsize>(ours.size()));
    for (int denom : {1, 4}) {
      const cv::Mat theirs = cv::imread(path, denom == 4 ? cv::IMREAD_REDUCED_COLOR_4 : cv::IMREAD_COLOR);
      const cv::Mat read = read_jpeg_reduced(path, denom);
      ASSERT_EQ(read.size(), theirs.size()) << denom;
      ASSERT_EQ(read.type(), theirs.type()) << denom;
      EXPECT_EQ(cv::norm(read, theirs, cv::NORM_INF), 0.0) << denom;
    }
  }
}

TEST(JpegCodec, WhatIsNoJpegReadsAsNothingAndWhatCannotBeOneIsRefused) {
  testing::TempWorkdir wd;
  std::ofstream(wd.file("not.jpg"), std::ios::binary) << "GIF89a, not a JPEG at all";
  std::ofstream(wd.file("cut.jpg"), std::ios::binary) << std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
  for (const char* name : {"not.jpg", "cut.jpg", "absent.jpg"}) EXPECT_TRUE(read_jpeg_reduced(wd.file(name), 4).empty()) << name;
  EXPECT_THROW(encode_jpeg(cv::Mat(), 85), std::runtime_error);
  EXPECT_THROW(encode_jpeg(cv::Mat(4, 4, CV_16UC3, cv::Scalar::all(1)), 85), std::runtime_error);
}

}  // namespace
}  // namespace kestrava
