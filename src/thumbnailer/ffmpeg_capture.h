// A video read through libavformat, libavcodec and libswscale directly, giving the frame at
// an index exactly as OpenCV's FFmpeg capture gives it after set(CAP_PROP_POS_FRAMES, index)
// and read(), but decoding less: one open for the probe and all five frames, and a target
// that lies ahead in the group of pictures being decoded reached by decoding on instead of
// seeking back to its keyframe. The targets are taken in the order given, as OpenCV takes
// them: its seek begins with a grab that fails once the count has passed the stream's frame
// count, so what it gives for one target can depend on the target before.
//
// Sameness rests on OpenCV's own rules, reproduced step by step: its frame count, its rate,
// its index-to-timestamp rule (16 frames ahead, backward seek, retried further back), the
// first-frame offset, the frame counting of its grab loop, BGR24 by bicubic swscale at the
// coded size, the display rotation. Decoding on is used only where the seek OpenCV would
// make lands on the keyframe already being decoded from: after that seek the decoder is
// flushed and fed the same packets again, so it gives the same frames at the same counts.
// Containers whose seek depends on what was read before (no index) are always seeked as
// OpenCV seeks. In H.264 run-ups far from a target, frames no other frame refers to are not
// decoded; they are still counted, by their rank in time, which is checked against the
// decoder's own count on every frame until then; a count that fails is redone as OpenCV
// does it, without skipping.
//
// Built from: OpenCV's index rules as plain functions (frame_index_rules.h), the ledger of
// packets and frames since a seek (seek_ledger.h), the decode-on planner
// (decode_on_planner.h), the stream as FFmpeg reads it (ffmpeg_stream.h) and the BGR
// conversion (bgr_converter.h), held together by the capture's state (capture_state.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "thumbnailer/frame_positions.h"
#include "thumbnailer/read_guard.h"
#include "thumbnailer/video_decoding.h"

namespace kestrava {

struct CaptureState;

class FfmpegCapture {
 public:
  explicit FfmpegCapture(const std::string& path, ReadGuard guard = {});
  ~FfmpegCapture();
  FfmpegCapture(const FfmpegCapture&) = delete;
  FfmpegCapture& operator=(const FfmpegCapture&) = delete;

  bool is_open() const;
  // Why the file did not open, in words for the activity log (Japanese where the cause is a
  // common one, FFmpeg's text otherwise); empty when it opened or a stop ended the open.
  const std::string& open_error() const;
  double frame_count() const;  // as OpenCV's CAP_PROP_FRAME_COUNT
  double fps() const;          // as OpenCV's CAP_PROP_FPS
  MediaInfo media() const;
  // True once the stop test answered true or a deadline passed: frames read since may be missing.
  bool interrupted() const;

  // For n = 1 to 5, what seek(positions[n-1]) then read() give: an empty Mat where no frame came.
  std::array<cv::Mat, 5> frames_at(const FramePositions& positions);

  // OpenCV's set(CAP_PROP_POS_FRAMES, index) and read(), one at a time (the slow path, kept
  // for comparison).
  void seek(std::int64_t index);
  bool read(cv::Mat& frame);

 private:
  std::unique_ptr<CaptureState> s_;
  std::string open_error_;
};

}  // namespace kestrava
