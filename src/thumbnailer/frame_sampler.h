// The frame sampler: five frames of a video file, scaled to the thumbnail width and written
// as the frame images of a record, frame 3 also as its cover.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include <opencv2/core.hpp>

#include "thumbnailer/frame_positions.h"
#include "thumbnailer/video_decoding.h"

namespace kestrava {

// H = trunc(h * (width / (double)w)): the division first, so 720 x 720 at width 13 gives 12.
std::int64_t scaled_height(int frame_width, int frame_height, std::int64_t width);

// The frame resized to width x scaled_height() with OpenCV's default (bilinear) interpolation.
// OpenCV throws cv::Exception when either side is 0 or less (width 1 on a 1920 x 1080 frame);
// std::out_of_range when a side does not fit OpenCV's int.
cv::Mat scale_frame(const cv::Mat& frame, std::int64_t width);

// Where others look at a video while it is being sampled. Either may be empty.
struct SampleHooks {
  // Once the file is open: what it is (size, rate, codec, bit rate).
  std::function<void(std::int64_t id, const MediaInfo& media)> on_media;
  // Each frame that came, full size, before it is scaled and written (n from 1).
  std::function<void(std::int64_t id, int n, const cv::Mat& frame)> on_frame;
};

// For n = 1 to 5: a frame that did not come is passed over without a word (an earlier image
// of that name stays); each other is scaled and written as frame image n (JPEG quality 85),
// frame 3 also as the cover. A scaling failure is passed on, leaving the images written
// before it; an image that is not written whole throws std::runtime_error naming its file
// ("画像を書き込めません: '{path}'"), and no part of it is left.
void write_frame_set(const std::array<cv::Mat, 5>& frames, std::int64_t id, std::int64_t width,
                     const SampleHooks& hooks = {});

// Opens the file at `path` (a regular file only: a FIFO, socket, device or folder is not
// opened, so nothing can block on it), takes the positions for its frame count from
// `positions_for` and reads the five frames through the decode side (video_decoding.h).
// Reads are bounded by deadlines and stopped when `stop` answers true. Safe to run beside the
// task on a thread of its own. Throws VideoModuleMissing when the decode side cannot be loaded.
VideoFrames read_video_frames(const std::string& path,
                              const std::function<FramePositions(double frame_count)>& positions_for,
                              const std::function<bool()>& stop);

struct SampleResult {
  bool written = false;  // false: as VideoFrames::read
  std::string open_error;  // as VideoFrames::open_error
  double frame_count = 0;
  double fps = 0;
};

// The frames read, then written as the set of record `id` (hooks called on the way).
SampleResult write_video_frames(const VideoFrames& video, std::int64_t id, std::int64_t width,
                                const SampleHooks& hooks = {});

// read_video_frames() then write_video_frames(); a stopped read writes nothing.
SampleResult sample_video(const std::string& path, std::int64_t id, std::int64_t width,
                          const std::function<FramePositions(double frame_count)>& positions_for,
                          const std::function<bool()>& stop, const SampleHooks& hooks = {});

}  // namespace kestrava
