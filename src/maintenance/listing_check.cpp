// The periodic check's listing.
#include "maintenance/listing_check.h"

#include "maintenance/folder_walk.h"
#include "maintenance/scan_task.h"
#include "platform/file_stat.h"
#include "platform/paths.h"

namespace kestrava {

FolderListing list_video_files(const std::string& root, const std::function<bool()>& stop) {
  FolderListing out;
  walk_folder_tree(root, stop, [&out](const std::string& dir, const std::string& name) {
    if (!has_video_suffix(name)) return;
    std::string path = native::join(dir, name);
    const FileStat st = stat_file(path);
    if (!st.ok) return;
    out.emplace(std::move(path), ListedFile{st.size, st.mtime_seconds, st.mtime_nanos});
  });
  return out;
}

std::vector<std::string> new_or_changed(const FolderListing& before, const FolderListing& after) {
  std::vector<std::string> out;
  for (const auto& [path, file] : after) {
    const auto it = before.find(path);
    if (it == before.end() || !(it->second == file)) out.push_back(path);
  }
  return out;
}

}  // namespace kestrava
