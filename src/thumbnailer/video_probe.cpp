// The duration probe: opens a video just long enough to read its frame count and rate.
#include "thumbnailer/video_probe.h"

#include "thumbnailer/set_facts.h"

#include "platform/file_stat.h"
#include "thumbnailer/video_decoding.h"

namespace kestrava {

std::optional<double> duration_from(double frame_count, double fps) {
  if (fps > 0) return frame_count / fps;
  return std::nullopt;
}

FileProbe probe_file(const std::string& path, std::int64_t video_id, const std::function<bool()>& stop) {
  if (!stat_file(path).regular) return {};
  const ProbedVideo video = video_decoding().probe(path, stop);
  if (!video.opened || video.interrupted) return {};
  return {duration_from(video.frame_count, video.fps), stored_media_of(video_id, video.media)};
}

std::optional<double> probe_duration(const std::string& path, const std::function<bool()>& stop) {
  return probe_file(path, 0, stop).duration;
}

}  // namespace kestrava
