// The memory of removed records: what the user made of each video whose record the
// missing-file cleanup removed, kept in a table of its own (removed_videos) so that a file
// that comes back (a drive plugged in again) gets its tags, stars and counts back.
// Nothing of the videos and settings tables depends on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/local_time.h"

namespace kestrava {

class DeclaredTable;
class UnitOfWork;
struct VideoRow;

struct RemovedVideo {
  std::string file_path;
  std::optional<std::string> filename;
  std::optional<double> file_size;
  std::optional<std::string> file_mtime;  // stored form
  std::optional<std::string> tags;
  std::optional<std::int64_t> star_count;
  std::optional<std::int64_t> score;
  std::optional<std::int64_t> play_count;
  std::optional<std::string> last_accessed;  // stored form
  std::optional<std::string> comment1, comment2, comment3;
  std::optional<std::string> removed_at;  // stored form; set by remember_removed
  // The content fingerprint the record had (store/content_fingerprints.h), kept beside the
  // entry; nullopt for an entry of a record that never had one, and for every entry an
  // earlier version made.
  std::optional<std::string> fingerprint;
};

// The table's declaration, created at start when missing (store/side_tables.h).
const DeclaredTable& removed_videos_table();

// The entry for a record about to be removed (its path must be set).
RemovedVideo removed_entry_of(const VideoRow& row);

// Writes the entries, removed `at`, at the next commit of `uow` (the one that deletes their
// records); an entry replaces one of the same path.
void remember_removed(UnitOfWork& uow, std::vector<RemovedVideo> entries, const LocalDateTime& at);

// Every remembered path, and every remembered size and time (as "{size}|{time}").
struct RemovedKeys {
  std::vector<std::string> paths;
  std::vector<std::string> size_times;
};
RemovedKeys read_removed_keys(UnitOfWork& uow);
std::string size_time_key(double file_size, const std::string& file_mtime);

// The committed entries: the one at this path, and those with this size and time (at most
// `limit`, by path).
std::optional<RemovedVideo> find_removed_by_path(UnitOfWork& uow, const std::string& file_path);
std::vector<RemovedVideo> find_removed_by_size_time(UnitOfWork& uow, double file_size,
                                                    const std::string& file_mtime, int limit);

// At the next commit of `uow`, after its inserts: the record at `file_path` takes what
// `entry` remembers (tags, stars, score, play count, last access, the three comments) and the
// entry goes.
void restore_removed(UnitOfWork& uow, const std::string& file_path, RemovedVideo entry);

}  // namespace kestrava
