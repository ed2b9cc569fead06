// The folder tag of a video: "フォルダ/" and its folder's path below the listed folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrava {

// The path rules a folder tag depends on, so that the Windows rules can be checked anywhere.
struct PathRules {
  // The path without its last component.
  std::function<std::string(std::string_view path)> dirname;
  // The relative path from `start` to `path`; throws when the two cannot be related.
  std::function<std::string(std::string_view path, std::string_view start)> relpath;
};

// The rules of the platform the program runs on.
PathRules native_path_rules();

// The folder tag of the file at `file_path`, decided by the first of `folders` that is a
// prefix of `file_path` as plain text (letter case significant). nullopt when no folder is
// a prefix, or when the file's folder relative to that folder is empty, "." or begins with
// "..". Throws when the rules fail on the two paths.
std::optional<std::string> folder_tag_of(std::string_view file_path,
                                         const std::vector<std::string>& folders,
                                         const PathRules& rules);

}  // namespace kestrava
