// The duration probe used by the metadata refresh (OpenCV stays inside thumbnailer/).
#pragma once

#include <optional>
#include <string>

namespace kestrava {

// Frame count / frame rate of the video at `path`, opened with the FFmpeg back end.
// nullopt when it does not open or its frame rate is 0 or less. Throws on other failures.
std::optional<double> probe_duration(const std::string& path);

// The duration rule shared with the generation task: frame_count / fps when fps > 0.
std::optional<double> duration_from(double frame_count, double fps);

}  // namespace kestrava
