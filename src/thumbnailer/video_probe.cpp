// The duration probe: opens a video just long enough to read its frame count and rate.
#include "thumbnailer/video_probe.h"

#include "platform/file_stat.h"
#include "thumbnailer/ffmpeg_capture.h"

namespace kestrava {

std::optional<double> duration_from(double frame_count, double fps) {
  if (fps > 0) return frame_count / fps;
  return std::nullopt;
}

std::optional<double> probe_duration(const std::string& path, const std::function<bool()>& stop) {
  if (!stat_file(path).regular) return std::nullopt;
  ReadGuard guard;
  guard.stop = stop;
  FfmpegCapture capture(path, guard);
  if (!capture.is_open() || capture.interrupted()) return std::nullopt;
  return duration_from(capture.frame_count(), capture.fps());
}

}  // namespace kestrava
