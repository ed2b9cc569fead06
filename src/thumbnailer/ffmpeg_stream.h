// The video stream of an open file as FFmpeg reads it: the demuxer, the decoder of the first
// video stream, the packet and picture in hand, and the deadline and stop test FFmpeg's
// blocking calls ask through its interrupt callback. It knows nothing of frame numbers;
// OpenCV's counting over it is the capture's.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "thumbnailer/ffmpeg_handles.h"
#include "thumbnailer/frame_index_rules.h"
#include "thumbnailer/read_guard.h"
#include "thumbnailer/seek_ledger.h"

namespace kestrava {

class FfmpegStream {
 public:
  explicit FfmpegStream(ReadGuard guard);
  // FFmpeg holds a pointer to the stream for its interrupt callback: it stays where it is.
  FfmpegStream(const FfmpegStream&) = delete;
  FfmpegStream& operator=(const FfmpegStream&) = delete;

  // The decoder's threads, asked before open(): 0 (the default) gives one per online processor
  // as OpenCV does; 1 decodes on the caller's thread, so that a picture comes from the first
  // packets after a seek instead of after one packet per frame thread.
  void set_decoder_threads(int threads) { decoder_threads_ = threads; }

  // Opens the file and the decoder of its first video stream, as OpenCV opens them, within
  // the open deadline. False when there is no such stream or its decoder is missing.
  bool open(const std::string& path);
  // Why the open failed, in words for the activity log ("応答がありません" when its deadline
  // passed); empty while none did.
  const std::string& open_error() const { return open_error_; }
  // For a failure after the open, of what the caller allocates for the stream.
  bool fail_open_for_memory();

  // Called for each packet of the video stream read while decoding (not the empty one that
  // drains the decoder at the end); returns whether frames no other refers to may be skipped.
  using PacketHook = std::function<bool(const PacketFacts&)>;

  // OpenCV's grab without its count: decodes until a picture comes, within the read
  // deadline, giving up on the stop test, at the end, or after 512 errors or packets of
  // other streams. `picture_time` is the picture's time as OpenCV takes it, and left as no
  // time when the decoder had the picture ready before any packet was sent (as OpenCV does).
  bool decode_next(std::int64_t& picture_time, const PacketHook& on_packet);
  // A backward seek of the file to a time stamp of the video stream, within the read deadline.
  void seek_file(std::int64_t time_stamp);
  void flush_decoder();
  // Back to decoding every frame after a run-up that skipped some.
  void stop_skipping();

  frame_rules::StreamClock clock() const;
  // Whether the demuxer's backward seek searches an index read from the file's header or
  // its own index (mp4/mov, Matroska with cues, AVI), so that where a seek lands does not
  // depend on what was read before it.
  bool seeks_by_index() const;
  bool is_h264() const;

  // Asks the stop test now; true once it answered true.
  bool stop_asked();
  bool stopped() const { return stopped_; }
  bool timed_out() const { return timed_out_; }

  const AVFrame& picture() const { return *picture_; }
  const AVCodecContext& decoder() const { return *decoder_; }
  const AVCodecParameters& parameters() const { return *video_->codecpar; }
  int width() const { return width_; }  // the decoder's at the open
  int height() const { return height_; }
  int rotation_angle() const { return rotation_angle_; }
  std::string codec_name() const;
  std::int64_t bit_rate() const { return format_->bit_rate; }

 private:
  static int interrupt_cb(void* opaque);
  void arm(std::chrono::milliseconds ms);
  bool open_streams(const std::string& path);
  bool open_decoder(unsigned index);
  bool failed(std::string why);
  bool failed(int err);
  PacketFacts facts_of(const AVPacket& p) const;

  ReadGuard guard_;
  // The interrupt callback's view: a deadline when armed, the stop test always.
  bool armed_ = false;
  bool timed_out_ = false;
  bool stopped_ = false;
  std::chrono::steady_clock::time_point deadline_;
  std::string open_error_;

  FormatContextPtr format_;
  CodecContextPtr decoder_;
  AVStream* video_ = nullptr;  // owned by format_
  int video_index_ = -1;
  FramePtr picture_;
  PacketPtr packet_;
  int width_ = 0, height_ = 0;
  int rotation_angle_ = 0;
  int decoder_threads_ = 0;
};

}  // namespace kestrava
