// The capture's state: OpenCV's frame count and seek over the FFmpeg stream, and what
// decoding on and skipping in run-ups need to know about the frames since the last seek.
// Private to the capture (ffmpeg_capture.cpp); the steps follow OpenCV's one by one, so that
// every count and every frame is the one its FFmpeg capture gives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <opencv2/core.hpp>

#include "thumbnailer/bgr_converter.h"
#include "thumbnailer/decode_on_planner.h"
#include "thumbnailer/ffmpeg_stream.h"
#include "thumbnailer/read_guard.h"
#include "thumbnailer/seek_ledger.h"

namespace kestrava {

struct CaptureState {
  explicit CaptureState(ReadGuard guard) : stream(std::move(guard)) {}
  // The packet hook points into the state: it stays where it is.
  CaptureState(const CaptureState&) = delete;
  CaptureState& operator=(const CaptureState&) = delete;

  FfmpegStream stream;
  std::optional<BgrConverter> converter;  // made once the stream is open
  SeekLedger ledger;
  // Every packet read goes through the ledger, which says whether it may be skipped.
  const FfmpegStream::PacketHook on_packet = [this](const PacketFacts& p) {
    return ledger.note_packet(p, discard_below);
  };

  // OpenCV's count: the time of the picture in hand (or the index a seek was given), the
  // number of the file's first frame, and the frame number of the next grab.
  std::int64_t picture_pts = frame_rules::kNoTime;
  std::int64_t first_frame_number = -1;
  std::int64_t frame_number = 0;

  // Decoding on: what is known since the last real seek.
  bool anchored = false;      // a real seek was made and every grab since came
  CountAnchor anchor;
  bool n0_from_read = false;  // after a seek to frame 0 the read gives the first frame's number
  cv::Mat last;               // the last frame read
  std::int64_t last_pts = frame_rules::kNoTime;

  // Skipping frames no other frame refers to during a run-up (see SeekLedger).
  bool allow_discard = true;        // false for the rest of the file once the count failed
  std::int64_t discard_below = -1;  // packets since the seek below this may be skipped
  bool discard_broken = false;      // the count by rank went wrong: seek again, no skipping

  bool open(const std::string& path);
  std::int64_t total_frames() const { return frame_rules::frame_count(stream.clock()); }

  // OpenCV's grab: the next frame, counted.
  bool grab();
  // OpenCV's retrieve: the frame in hand as a BGR image.
  bool retrieve(cv::Mat& out);
  // OpenCV's read: grab and retrieve, noting the frame for decoding on.
  bool read(cv::Mat& out);
  // OpenCV's set(CAP_PROP_POS_FRAMES, index).
  void seek(std::int64_t index);

  // Whether a run-up may skip frames: H.264 from an indexed container, while the count by
  // rank holds.
  bool may_discard() const;
  // Grabs until the frame at `last_place` since the seek has come, skipping non-reference
  // frames while the packets are far enough behind it. False (and discard_broken) when the
  // count cannot be trusted.
  bool run_up_discarding(std::int64_t last_place);

 private:
  void seek_to(std::int64_t target);
  void seek_file(std::int64_t time_stamp);
  void set_anchor(bool ok, std::int64_t first_number, std::int64_t position);
};

}  // namespace kestrava
