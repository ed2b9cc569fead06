// The thumbnail set of a video: five frame images "{id}_{n}.jpg" and the cover "{id}.jpg"
// in the thumbnail directory, the completeness test, and the film strip "strips/{id}.jpg"
// beside them. No OpenCV here: other folders use it.
#pragma once

#include <cstdint>
#include <string>

namespace kestrava {

inline constexpr const char* kThumbnailDir = "thumbnails";

std::string frame_image_path(std::int64_t id, int n);  // thumbnails/{id}_{n}.jpg
std::string cover_image_path(std::int64_t id);         // thumbnails/{id}.jpg

// Removes each of the five frame images that exists, in the order 1 to 5; the cover stays.
// Throws std::runtime_error with the system's text when one cannot be removed.
void remove_frame_images(std::int64_t id);

inline constexpr const char* kStripDirName = "strips";

std::string strip_dir();                        // thumbnails/strips
std::string strip_image_path(std::int64_t id);  // thumbnails/strips/{id}.jpg

// Removes the video's film strip when there is one; throws std::runtime_error with the
// system's text when it cannot be removed (as remove_frame_images does).
void remove_strip_image(std::int64_t id);

struct Completeness {
  enum class Result { complete, incomplete, undecided } result = Result::incomplete;
  std::string error;  // when undecided
};
// Incomplete when a frame image is missing or all five have one size; undecided when a
// size cannot be read.
Completeness check_thumbnail_set(std::int64_t id);

}  // namespace kestrava
