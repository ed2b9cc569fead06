// JPEG files of the thumbnail sets, through libjpeg directly: the bytes and pixels are those of
// OpenCV's own JPEG codec (the same library, driven with the same settings), without loading
// OpenCV's image-codec module, which on Linux brings a hundred further libraries into every
// start of the program.
#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace kestrava {

// The JPEG of an 8-bit BGR (or one-channel) image at `quality` (0 to 100), as OpenCV's
// imencode(".jpg", image, bytes, {IMWRITE_JPEG_QUALITY, quality}) makes it. Throws
// std::runtime_error when the image cannot be encoded.
std::vector<unsigned char> encode_jpeg(const cv::Mat& image, int quality);

// The JPEG file at `path` decoded to BGR at 1/`scale_denom` of its size (1, 2, 4 or 8) by the
// decoder's own scaling, as OpenCV's imread with IMREAD_REDUCED_COLOR_{scale_denom} gives it;
// an empty image when the file cannot be read or decoded.
cv::Mat read_jpeg_reduced(const std::string& path, int scale_denom);

}  // namespace kestrava
