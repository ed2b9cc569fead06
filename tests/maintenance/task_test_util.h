// Shared fixtures of the maintenance tests: the catalogue, the folder setting and the log.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/database.h"
#include "store/settings.h"
#include "store/sqlite.h"
#include "store/unit_of_work.h"
#include "support/logged_messages.h"
#include "support/raw_sql.h"
#include "support/test_env.h"
#include "tasks/activity_log.h"

namespace kestrava::testing {

// Sets the file's modification time to any time the system can store (the standard
// library's file clock ends in 2262).
inline void set_mtime(const std::filesystem::path& p, std::int64_t seconds, long nanos) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), nanos}};
  if (::utimensat(AT_FDCWD, p.c_str(), times, 0) != 0) throw std::runtime_error("utimensat " + p.string());
}

inline void set_video_dir(const std::string& text) {
  UnitOfWork uow(test_db());
  put_setting(uow, kVideoDirKey, text);
  uow.commit();
}

struct NewRecord {
  std::optional<std::string> file_path = std::nullopt;
  std::optional<double> duration = 1.0;
  std::string tags = "";
  bool hidden = false;
};

// Stores the records in one commit; returns their ids in the given order.
inline std::vector<std::int64_t> add_records(const std::vector<NewRecord>& records) {
  UnitOfWork uow(test_db());
  std::vector<Video> added;
  for (const NewRecord& r : records) {
    Video v = uow.add_video();
    if (r.file_path) {
      v.set_file_path(*r.file_path);
      v.set_filename(std::filesystem::path(*r.file_path).filename().string());
    }
    v.set_duration(r.duration);
    v.set_tags(r.tags);
    if (r.hidden) v.set_comment3(kIgnoredMarker);
    added.push_back(v);
  }
  uow.commit();
  std::vector<std::int64_t> ids;
  for (const Video& v : added) ids.push_back(v.id());
  return ids;
}

inline std::vector<VideoRow> stored_videos() {
  UnitOfWork uow(test_db());
  std::vector<VideoRow> rows;
  for (const Video& v : uow.all_videos()) rows.push_back(v.row());
  return rows;
}

inline std::vector<std::string> stored_paths() {
  std::vector<std::string> paths;
  for (const VideoRow& r : stored_videos()) paths.push_back(r.file_path.value_or("<null>"));
  return paths;
}

// Watches app.db from a connection of its own: tells whether anyone committed meanwhile.
class CommitWatcher {
 public:
  CommitWatcher() : conn_("app.db"), seen_(version()) {}
  bool committed_since() { return version() != seen_; }

 private:
  std::int64_t version() {
    Statement q(conn_, "PRAGMA data_version");
    q.step();
    return q.column_int64(0);
  }
  Connection conn_;
  std::int64_t seen_;
};

}  // namespace kestrava::testing
