// The duration probe: opens a video just long enough to read its frame count and rate.
#include "thumbnailer/video_probe.h"

#include "thumbnailer/video_reader.h"

namespace kestrava {

std::optional<double> duration_from(double frame_count, double fps) {
  if (fps > 0) return frame_count / fps;
  return std::nullopt;
}

std::optional<double> probe_duration(const std::string& path) {
  VideoReader reader(path);
  if (!reader.is_open()) return std::nullopt;
  const double frame_count = reader.frame_count();
  const double fps = reader.fps();
  reader.release();
  return duration_from(frame_count, fps);
}

}  // namespace kestrava
