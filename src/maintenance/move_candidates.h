// The records a new file of the folder scan may be: those with its size and modification
// time whose own file is gone. Built from the catalogue only when the scan meets its first
// new file, so a rescan that finds nothing new pays nothing for it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "store/removed_videos.h"
#include "store/video_keys.h"

namespace kestrava {

class Connection;
class UnitOfWork;

class MoveCandidates {
 public:
  explicit MoveCandidates(Connection& conn) : conn_(conn) {}

  // True when some committed record has this size-and-time key (size_time_key of
  // store/removed_videos.h). The first call reads the keys of every record.
  bool any(const std::string& key);
  // The one record of `key` whose file no longer exists (the existence test runs for this
  // key's records only, once per run), or nullopt when none or several are missing.
  std::optional<VideoKey> single_missing(const std::string& key);
  // No record has a size and time (the first call reads the keys of every record).
  bool empty();

 private:
  void load();
  Connection& conn_;
  bool loaded_ = false;
  std::unordered_map<std::string, std::vector<VideoKey>> by_key_;
  std::unordered_map<std::string, std::optional<VideoKey>> decided_;
};

// The memory of removed records (store/removed_videos.h), read lazily like the candidates.
class RemovedMemory {
 public:
  explicit RemovedMemory(UnitOfWork& uow) : uow_(uow) {}
  bool empty();
  // Whether the file may take `entry`, found at the file's own path or (false) by size and time.
  using Accepts = std::function<bool(const RemovedVideo& entry, bool at_its_path)>;
  // The entry a newly registered file takes: the one at its path, failing that the single
  // entry with its size and time, each only when `accepts` it. An entry is given once per run.
  std::optional<RemovedVideo> take(const std::string& path, double size, const std::string& mtime,
                                   const Accepts& accepts);

 private:
  void load();
  UnitOfWork& uow_;
  bool loaded_ = false;
  std::unordered_set<std::string> paths_;
  std::unordered_set<std::string> size_times_;
  std::unordered_set<std::string> taken_;
};

}  // namespace kestrava
