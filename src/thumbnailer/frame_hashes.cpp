// Frame hashes from decoded frames and from stored frame images.
#include "thumbnailer/frame_hashes.h"

#include "thumbnailer/jpeg_codec.h"
#include "thumbnailer/perceptual_hash.h"
#include "thumbnailer/thumbnail_set.h"

namespace kestrava {

void FrameHashCollector::add(int n, const cv::Mat& decoded_frame) {
  if (n < 1 || n > 5 || decoded_frame.empty()) return;
  hashes_[n - 1] = perceptual_hash(decoded_frame);
}

bool FrameHashCollector::complete() const {
  for (const auto& h : hashes_)
    if (!h) return false;
  return true;
}

std::optional<FrameHashes> FrameHashCollector::row(std::int64_t video_id, std::optional<double> duration) const {
  if (!complete()) return std::nullopt;
  FrameHashes row;
  row.video_id = video_id;
  for (int i = 0; i < 5; ++i) row.frames[i] = *hashes_[i];
  row.duration = duration;
  return row;
}

std::optional<std::array<std::uint64_t, 5>> hashes_of_stored_set(std::int64_t video_id) {
  std::array<std::uint64_t, 5> out{};
  for (int n = 1; n <= 5; ++n) {
    // Decoded at a quarter of its size by the JPEG decoder itself: the hash looks at 32 x 32
    // averages only, and this is four times cheaper than the whole picture.
    const cv::Mat image = read_jpeg_reduced(frame_image_path(video_id, n), 4);
    if (image.empty()) return std::nullopt;
    out[n - 1] = perceptual_hash(image);
  }
  return out;
}

}  // namespace kestrava
