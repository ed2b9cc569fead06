// The size and modification time of every record, read past the unit of work's identity map:
// what the folder scan needs to recognise a file that was moved or renamed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrava {

class Connection;

struct VideoKey {
  std::int64_t id = 0;
  std::string file_path;
  double file_size = 0.0;
  std::string file_mtime;  // the stored form, "YYYY-MM-DD HH:MM:SS.ffffff"
};

// Every committed record that has a path, a size and a readable time, in id order.
std::vector<VideoKey> read_video_keys(Connection& conn);

}  // namespace kestrava

namespace kestrava {

// The id and path of every committed record (path nullopt when NULL), in id order.
struct VideoPath {
  std::int64_t id = 0;
  std::optional<std::string> file_path;
};
std::vector<VideoPath> read_video_paths(Connection& conn);

}  // namespace kestrava
