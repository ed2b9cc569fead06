// The frame sampler: five frames of an opened video, scaled to the thumbnail width and
// written as the frame images of a record, frame 3 also as its cover.
#pragma once

#include <cstdint>

#include <opencv2/core.hpp>

#include "thumbnailer/frame_positions.h"
#include "thumbnailer/video_reader.h"

namespace kestrava {

// H = trunc(h * (width / (double)w)): the division first, so 720 x 720 at width 13 gives 12.
std::int64_t scaled_height(int frame_width, int frame_height, std::int64_t width);

// The frame resized to width x scaled_height() with OpenCV's default (bilinear) interpolation.
// OpenCV throws cv::Exception when either side is 0 or less (width 1 on a 1920 x 1080 frame);
// std::out_of_range when a side does not fit OpenCV's int.
cv::Mat scale_frame(const cv::Mat& frame, std::int64_t width);

// For n = 1 to 5: seek to positions[n-1], read; a frame that does not come is passed over
// without a word (an earlier image of that name stays). Each frame read is scaled and written
// as frame image n (JPEG quality 85; a failed write goes unnoticed), frame 3 also as the cover.
// A scaling failure is passed on, leaving the images written before it.
void sample_frames(VideoReader& reader, std::int64_t id, std::int64_t width, const FramePositions& positions);

}  // namespace kestrava
