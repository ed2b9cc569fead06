// The periodic check of a folder that gets no change notices (a network or removable drive):
// a walk of its tree that notes each video file's size and time, never its content, compared
// with the walk before.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kestrava {

struct ListedFile {
  std::uint64_t size = 0;
  std::int64_t mtime_seconds = 0;
  std::int64_t mtime_nanos = 0;
  bool operator==(const ListedFile&) const = default;
};

// Video files by path, as the scan would build their paths.
using FolderListing = std::map<std::string, ListedFile>;

// The video files below `root` (the scan's walk and suffix rule; a file whose status cannot
// be read is left out, to be noted once it can be). `stop` ends the walk early.
FolderListing list_video_files(const std::string& root, const std::function<bool()>& stop);

// The paths of `after` that are new or whose size or time differs from `before`, in path
// order. A file gone since is no change: the watcher never removes anything.
std::vector<std::string> new_or_changed(const FolderListing& before, const FolderListing& after);

}  // namespace kestrava
