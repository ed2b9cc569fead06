// The duration probe used by the metadata refresh (FFmpeg stays inside thumbnailer/).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "store/video_media.h"
#include "thumbnailer/video_module_missing.h"  // thrown by both probes

namespace kestrava {

// Frame count / frame rate of the video at `path`, by OpenCV's FFmpeg rules. nullopt when it
// is no regular file (a FIFO, socket, device or folder is never opened), does not open, its
// reading was stopped by `stop` or a deadline, or its frame rate is 0 or less.
std::optional<double> probe_duration(const std::string& path, const std::function<bool()>& stop = {});

// What the metadata refresh learns when it opens a file: its duration as probe_duration gives
// it, and what the file is (nullopt when it did not open).
struct FileProbe {
  std::optional<double> duration;
  std::optional<StoredMedia> media;
};
FileProbe probe_file(const std::string& path, std::int64_t video_id, const std::function<bool()>& stop = {});

// The duration rule shared with the generation task: frame_count / fps when fps > 0.
std::optional<double> duration_from(double frame_count, double fps);

}  // namespace kestrava
