// The duration probe used by the metadata refresh (FFmpeg stays inside thumbnailer/).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kestrava {

// Frame count / frame rate of the video at `path`, by OpenCV's FFmpeg rules. nullopt when it
// is no regular file (a FIFO, socket, device or folder is never opened), does not open, its
// reading was stopped by `stop` or a deadline, or its frame rate is 0 or less.
std::optional<double> probe_duration(const std::string& path, const std::function<bool()>& stop = {});

// The duration rule shared with the generation task: frame_count / fps when fps > 0.
std::optional<double> duration_from(double frame_count, double fps);

}  // namespace kestrava
