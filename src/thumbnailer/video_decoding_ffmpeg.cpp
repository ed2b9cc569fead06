// The decode side's table over the FFmpeg capture: what the module exports, and what a
// program that links the decode side uses directly.
#include "thumbnailer/ffmpeg_capture.h"
#include "thumbnailer/remux_session.h"
#include "thumbnailer/strip_keyframes.h"
#include "thumbnailer/video_decoding.h"

namespace kestrava {
namespace {

ProbedVideo probe(const std::string& path, const std::function<bool()>& stop) {
  ReadGuard guard;
  guard.stop = stop;
  FfmpegCapture capture(path, guard);
  ProbedVideo video;
  video.opened = capture.is_open();
  if (!video.opened) return video;
  video.interrupted = capture.interrupted();
  video.frame_count = capture.frame_count();
  video.fps = capture.fps();
  video.media = capture.media();
  return video;
}

VideoFrames read_frames(const std::string& path, const PositionsFor& positions_for, const std::function<bool()>& stop) {
  VideoFrames video;
  ReadGuard guard;
  guard.stop = stop;
  FfmpegCapture capture(path, guard);
  if (!capture.is_open()) {
    video.open_error = capture.open_error();
    return video;
  }
  video.frame_count = capture.frame_count();
  video.fps = capture.fps();
  video.media = capture.media();
  video.frames = capture.frames_at(positions_for(video.frame_count));
  video.read = !capture.interrupted();
  if (!video.read) video.frames = {};
  return video;
}

}  // namespace

const VideoDecoding& linked_video_decoding() {
  static const VideoDecoding table{kVideoDecodingInterface, kVideoRecordSizes, probe, read_frames, read_keyframes,
                                   open_remux_session};
  return table;
}

}  // namespace kestrava
