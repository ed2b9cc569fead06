// JPEG encoding and reduced decoding over libjpeg, with OpenCV's settings.
#include "thumbnailer/jpeg_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "common/path_text.h"

namespace kestrava {
namespace {

// libjpeg reports a fatal error through error_exit, which must not return: it jumps back to
// the call that set `escape`, where the codec object is destroyed.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf escape;
};

[[noreturn]] void jump_out(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->escape, 1);
}

void no_message(j_common_ptr) {}

// Encodes into `out`; false on a libjpeg error. Kept free of C++ objects with destructors
// between setjmp and any longjmp.
bool encode_into(const cv::Mat& image, int quality, unsigned char** out, unsigned long* out_size,
                 std::vector<unsigned char>& row) {
  jpeg_compress_struct info;
  ErrorManager err;
  info.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = jump_out;
  err.pub.output_message = no_message;
  jpeg_create_compress(&info);
  if (setjmp(err.escape)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_mem_dest(&info, out, out_size);
  const int channels = image.channels() > 1 ? 3 : 1;
  info.image_width = static_cast<JDIMENSION>(image.cols);
  info.image_height = static_cast<JDIMENSION>(image.rows);
  info.input_components = channels;
  info.in_color_space = channels > 1 ? JCS_RGB : JCS_GRAYSCALE;
  // OpenCV's order: the defaults, no restart interval, the quality limited to baseline tables.
  jpeg_set_defaults(&info);
  info.restart_interval = 0;
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  for (int y = 0; y < image.rows; ++y) {
    const unsigned char* src = image.ptr<unsigned char>(y);
    JSAMPROW line = const_cast<JSAMPROW>(src);
    if (channels == 3) {
      // BGR to RGB, as OpenCV hands its rows over.
      for (int x = 0; x < image.cols; ++x) {
        row[3 * x] = src[3 * x + 2];
        row[3 * x + 1] = src[3 * x + 1];
        row[3 * x + 2] = src[3 * x];
      }
      line = row.data();
    }
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

bool decode_into(const std::vector<unsigned char>& bytes, int scale_denom, cv::Mat& image) {
  jpeg_decompress_struct info;
  ErrorManager err;
  info.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = jump_out;
  err.pub.output_message = no_message;
  jpeg_create_decompress(&info);
  if (setjmp(err.escape)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // Colour images straight to BGR; a four-component (CMYK) file is not one of ours.
  if (info.num_components == 4) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.scale_num = 1;
  info.scale_denom = static_cast<unsigned int>(scale_denom);
  info.out_color_space = JCS_EXT_BGR;
  info.out_color_components = 3;
  jpeg_start_decompress(&info);
  image.create(static_cast<int>(info.output_height), static_cast<int>(info.output_width), CV_8UC3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW line = image.ptr<unsigned char>(static_cast<int>(info.output_scanline));
    jpeg_read_scanlines(&info, &line, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

std::vector<unsigned char> encode_jpeg(const cv::Mat& image, int quality) {
  if (image.empty() || image.depth() != CV_8U || (image.channels() != 1 && image.channels() != 3)) {
    throw std::runtime_error("JPEG にできない画像です");
  }
  std::vector<unsigned char> row(static_cast<std::size_t>(image.cols) * 3);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const bool ok = encode_into(image, quality < 0 ? 0 : quality > 100 ? 100 : quality, &out, &size, row);
  std::vector<unsigned char> bytes;
  if (ok) bytes.assign(out, out + size);
  std::free(out);
  if (!ok) throw std::runtime_error("JPEG を作れません");
  return bytes;
}

cv::Mat read_jpeg_reduced(const std::string& path, int scale_denom) {
  std::ifstream in(path_from_utf8(path), std::ios::binary);
  if (!in) return {};
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  cv::Mat image;
  if (bytes.empty() || !decode_into(bytes, scale_denom, image)) return {};
  return image;
}

}  // namespace kestrava
