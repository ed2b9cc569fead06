// File names of a thumbnail set and of the film strip, their removal, and the completeness test.
#include "thumbnailer/thumbnail_set.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "common/fs_check.h"
#include "common/path_text.h"

namespace kestrava {
namespace {

// Joined by the platform's separator: "thumbnails/1_1.jpg", on Windows "thumbnails\1_1.jpg".
std::string in_thumbnail_dir(const std::string& name) {
  return utf8_from_path(path_from_utf8(kThumbnailDir) / path_from_utf8(name));
}

std::string file_error(const std::error_code& ec, const std::string& path) {
  return ec.message() + ": '" + path + "'";
}

// Removes the image at `path` when it exists: the existence test follows links, like every
// other; a status that cannot be read counts as missing. Only then is the name removed.
void remove_image(const std::string& path) {
  std::error_code ec;
  const std::filesystem::file_status target = std::filesystem::status(path_from_utf8(path), ec);
  if (!std::filesystem::exists(target)) return;
  // A folder under an image's name is no image: remove() would take an empty one away
  // silently, so it fails here as unlinking a folder fails. A link to a folder is only a
  // name and goes.
  if (std::filesystem::is_directory(target) &&
      !std::filesystem::is_symlink(std::filesystem::symlink_status(path_from_utf8(path), ec))) {
    throw std::runtime_error(file_error(std::make_error_code(std::errc::is_a_directory), path));
  }
  if (!std::filesystem::remove(path_from_utf8(path), ec) && ec) throw std::runtime_error(file_error(ec, path));
}

}  // namespace

std::string frame_image_path(std::int64_t id, int n) {
  return in_thumbnail_dir(std::to_string(id) + "_" + std::to_string(n) + ".jpg");
}

std::string cover_image_path(std::int64_t id) { return in_thumbnail_dir(std::to_string(id) + ".jpg"); }

std::string strip_dir() { return in_thumbnail_dir(kStripDirName); }

std::string strip_image_path(std::int64_t id) {
  return utf8_from_path(path_from_utf8(strip_dir()) / path_from_utf8(std::to_string(id) + ".jpg"));
}

void remove_frame_images(std::int64_t id) {
  for (int n = 1; n <= 5; ++n) remove_image(frame_image_path(id, n));
}

void remove_strip_image(std::int64_t id) { remove_image(strip_image_path(id)); }

Completeness check_thumbnail_set(std::int64_t id) {
  std::string paths[5];
  for (int n = 1; n <= 5; ++n) {
    paths[n - 1] = frame_image_path(id, n);
    if (!path_exists(paths[n - 1])) return {Completeness::Result::incomplete, {}};
  }
  std::uintmax_t sizes[5];
  for (int i = 0; i < 5; ++i) {
    std::error_code ec;
    sizes[i] = std::filesystem::file_size(path_from_utf8(paths[i]), ec);
    if (ec) return {Completeness::Result::undecided, file_error(ec, paths[i])};
  }
  for (int i = 1; i < 5; ++i) {
    if (sizes[i] != sizes[0]) return {Completeness::Result::complete, {}};
  }
  // Five images of one size are what a video of one still picture (often black) gives.
  return {Completeness::Result::incomplete, {}};
}

}  // namespace kestrava
