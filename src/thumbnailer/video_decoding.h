// The thumbnailer's decode side as the rest of the program reaches it: a file opened by FFmpeg
// under OpenCV's rules, its frame count, rate and what it is, and the five frames of a set.
// Only plain records cross (no FFmpeg type), so that the decode side can live in a module of
// its own: on Linux the program loads "kestrava-video.so" at the first use, which keeps
// FFmpeg's libraries (with every codec's, some hundred files) out of every start. Where the
// decode side is linked into the program (Windows, the tests), the same table is used directly.
#pragma once

#include <array>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "thumbnailer/frame_positions.h"
#include "thumbnailer/remux.h"
#include "thumbnailer/video_module_missing.h"

namespace kestrava {

// What the file is, known once it is open.
struct MediaInfo {
  int width = 0;             // of the frames as given (after rotation)
  int height = 0;
  double fps = 0;            // as FfmpegCapture::fps() gives it
  std::string codec;         // the decoder's short name, "h264"
  std::int64_t bit_rate = 0; // bits a second of the whole file; 0 when unknown
};

// One open of a file, for its count and rate.
struct ProbedVideo {
  bool opened = false;
  bool interrupted = false;  // the stop test answered true or a deadline passed
  double frame_count = 0;    // as OpenCV's CAP_PROP_FRAME_COUNT
  double fps = 0;            // as OpenCV's CAP_PROP_FPS
  MediaInfo media;
};

// The five frames of a video file, read but not yet written.
struct VideoFrames {
  bool read = false;  // false: the file is no regular file, did not open, or the read was stopped
  std::string open_error;  // why the file could not be opened; empty when it was, or when stopped
  double frame_count = 0;
  double fps = 0;
  MediaInfo media;
  std::array<cv::Mat, 5> frames;  // an empty Mat where no frame came
};

using PositionsFor = std::function<FramePositions(double frame_count)>;

// How a film strip's keyframes were read: all of them were offered (read), the stop test
// ended the read (stopped), or the file could not be read, with the reason in open_error.
struct KeyframeRead {
  bool read = false;
  bool stopped = false;
  std::string open_error;
};
// The times (seconds from the start) to take keyframes at, for the file's duration in seconds.
using TimesFor = std::function<std::vector<double>(double duration)>;
// Each keyframe as it comes, by its index in the times: BGR, an empty Mat where none came.
using OnKeyframe = std::function<void(std::size_t index, const cv::Mat& frame)>;

// The decode side's table. Both functions open the file at `path` (UTF-8) as given, with
// every read bounded by deadlines and ended when `stop` answers true; neither throws for a
// file that does not open. Safe to call from several threads at once.
struct VideoDecoding {
  // The shape of the records above, as the side that made the table sees it: a module of
  // another build is refused rather than called.
  std::uint32_t interface_version;
  std::uint32_t record_sizes;
  ProbedVideo (*probe)(const std::string& path, const std::function<bool()>& stop);
  // The positions are taken from `positions_for` with the file's frame count.
  VideoFrames (*read_frames)(const std::string& path, const PositionsFor& positions_for,
                             const std::function<bool()>& stop);
  // A film strip's keyframes: the first picture after a backward seek to each time, given to
  // `on_frame` in order as it is decoded (one decoder thread, on the caller's thread). "長さが
  // 分かりません" when the times for the file's duration are none.
  KeyframeRead (*read_keyframes)(const std::string& path, const TimesFor& times_for, const OnKeyframe& on_frame,
                                 const std::function<bool()>& stop);
  // As open_remux (remux.h): the session it gives lives in the decode side and is used
  // through its virtual functions.
  RemuxOpening (*open_remux)(const std::string& path, double start_seconds);
};

inline constexpr std::uint32_t kVideoDecodingInterface = 3;
inline constexpr std::uint32_t kVideoRecordSizes = static_cast<std::uint32_t>(
    sizeof(VideoDecoding) * 1'000'000 + sizeof(VideoFrames) * 1'000 + sizeof(ProbedVideo) + sizeof(KeyframeRead) +
    sizeof(RemuxOpening));
// The name under which the module exports its table: extern "C" const VideoDecoding* (void).
inline constexpr const char* kVideoDecodingEntry = "kestrava_video_decoding";
// The module's file stem; module_file_name() adds the system's ending.
inline constexpr const char* kVideoModuleStem = "kestrava-video";

// The decode side of this program: the linked one, or the module found beside the program
// (next to its executable, or in ../lib/kestrava of an installed tree), loaded on the first
// call and kept for the life of the process, as a loaded library is. Throws
// VideoModuleMissing, the same each time, when it cannot be loaded.
const VideoDecoding& video_decoding();

// The decode side linked into this binary (the module's own table, in the module).
const VideoDecoding& linked_video_decoding();

}  // namespace kestrava
