// Move candidates and the memory of removed records, as the folder scan consults them.
#include "maintenance/move_candidates.h"

#include "common/fs_check.h"
#include "store/removed_videos.h"

namespace kestrava {

// Indexes the catalogue's records by size and time, and further down the removed entries by path
// and by size and time, so that most new files are settled without a query. Each index is read
// once, on first use, and does not follow later changes to the database. Choices already made are
// kept in memory for the run.
void MoveCandidates::load() {
  loaded_ = true;
  for (VideoKey& k : read_video_keys(conn_)) {
    by_key_[size_time_key(k.file_size, k.file_mtime)].push_back(std::move(k));
  }
}

bool MoveCandidates::empty() {
  if (!loaded_) load();
  return by_key_.empty();
}

bool MoveCandidates::any(const std::string& key) {
  if (!loaded_) load();
  return by_key_.contains(key);
}

std::optional<VideoKey> MoveCandidates::single_missing(const std::string& key) {
  // A decided key keeps its answer, nullopt included, so its files are not tested again.
  if (auto d = decided_.find(key); d != decided_.end()) return d->second;
  std::optional<VideoKey> found;
  int missing = 0;
  if (auto it = by_key_.find(key); it != by_key_.end()) {
    for (const VideoKey& k : it->second) {
      if (path_exists(k.file_path)) continue;
      if (++missing == 1) found = k;
    }
  }
  // Two missing records leave no way to tell which one moved, so neither is offered.
  if (missing != 1) found.reset();
  decided_.emplace(key, found);
  return found;
}

void RemovedMemory::load() {
  loaded_ = true;
  RemovedKeys keys = read_removed_keys(uow_);
  paths_.insert(keys.paths.begin(), keys.paths.end());
  size_times_.insert(keys.size_times.begin(), keys.size_times.end());
}

bool RemovedMemory::empty() {
  if (!loaded_) load();
  return paths_.empty();
}

std::optional<RemovedVideo> RemovedMemory::take(const std::string& path, double size, const std::string& mtime,
                                                const Accepts& accepts) {
  if (!loaded_) load();
  std::optional<RemovedVideo> entry;
  if (paths_.contains(path) && !taken_.contains(path)) {
    entry = find_removed_by_path(uow_, path);
    if (entry && !accepts(*entry, true)) entry.reset();
  }
  if (!entry && size_times_.contains(size_time_key(size, mtime))) {
    std::vector<RemovedVideo> same = find_removed_by_size_time(uow_, size, mtime, 2);
    if (same.size() == 1 && !taken_.contains(same[0].file_path) && accepts(same[0], same[0].file_path == path))
      entry = std::move(same[0]);
  }
  if (entry) taken_.insert(entry->file_path);
  return entry;
}

}  // namespace kestrava
