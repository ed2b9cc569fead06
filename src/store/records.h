// The two records mapped to the tables: Video (table videos) and Setting (table settings).
// A record is a handle onto the one object its unit of work keeps for the row; copies of a
// handle are the same record. Every column but id may hold NULL, hence the optionals.
//
// Reading a field of a record whose unit of work has committed since it was read re-reads
// the row first (and throws RecordGone when the row has been deleted meanwhile); after the
// unit of work is closed such a field cannot be read (throws DetachedRecord). Setting a field
// makes the change pending until the next commit; setting a field of a record whose unit of
// work is closed throws DetachedRecord and changes nothing, since no commit could write it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/local_time.h"

namespace kestrava {

struct RecordGone : std::runtime_error { using std::runtime_error::runtime_error; };
struct DetachedRecord : std::runtime_error { using std::runtime_error::runtime_error; };

// Column values of one videos row, in the table's column order.
struct VideoRow {
  std::int64_t id = 0;
  std::optional<std::string> filename;
  std::optional<std::string> file_path;
  std::optional<bool> has_thumbnail;
  std::optional<std::string> tags;
  std::optional<std::int64_t> star_count;
  std::optional<std::int64_t> score;
  std::optional<std::int64_t> play_count;
  std::optional<double> file_size;
  std::optional<double> duration;
  std::optional<LocalDateTime> added_at;
  std::optional<LocalDateTime> last_accessed;
  std::optional<LocalDateTime> file_mtime;
  std::optional<std::string> comment1;
  std::optional<std::string> comment2;
  std::optional<std::string> comment3;
};

// The column numbers of VideoRow, used to mark which fields are pending.
enum class VideoField : int {
  filename = 1, file_path, has_thumbnail, tags, star_count, score, play_count, file_size,
  duration, added_at, last_accessed, file_mtime, comment1, comment2, comment3
};

// The ignored marker held in comment3 by a hidden video.
inline constexpr const char* kIgnoredMarker = "ignored";

struct VideoState;    // defined in store/unit_of_work.cpp
struct SettingState;

class Video {
 public:
  Video() = default;
  explicit Video(std::shared_ptr<VideoState> s) : s_(std::move(s)) {}

  // 0 for a record added and not yet committed.
  std::int64_t id() const;
  const std::optional<std::string>& filename() const;
  const std::optional<std::string>& file_path() const;
  std::optional<bool> has_thumbnail() const;
  const std::optional<std::string>& tags() const;
  std::optional<std::int64_t> star_count() const;
  std::optional<std::int64_t> score() const;
  std::optional<std::int64_t> play_count() const;
  std::optional<double> file_size() const;
  std::optional<double> duration() const;
  std::optional<LocalDateTime> added_at() const;
  std::optional<LocalDateTime> last_accessed() const;
  std::optional<LocalDateTime> file_mtime() const;
  const std::optional<std::string>& comment1() const;
  const std::optional<std::string>& comment2() const;
  const std::optional<std::string>& comment3() const;
  // All fields at once (one freshness check), for the listing and the export.
  const VideoRow& row() const;

  void set_filename(std::optional<std::string> v);
  void set_file_path(std::optional<std::string> v);
  void set_has_thumbnail(std::optional<bool> v);
  void set_tags(std::optional<std::string> v);
  void set_star_count(std::optional<std::int64_t> v);
  void set_play_count(std::optional<std::int64_t> v);
  void set_file_size(std::optional<double> v);
  void set_duration(std::optional<double> v);
  void set_last_accessed(std::optional<LocalDateTime> v);
  void set_file_mtime(std::optional<LocalDateTime> v);
  void set_comment3(std::optional<std::string> v);

  bool same_as(const Video& o) const { return s_ == o.s_; }
  VideoState* state() const { return s_.get(); }

 private:
  std::shared_ptr<VideoState> s_;
};

struct SettingRow {
  std::int64_t id = 0;
  std::optional<std::string> key;
  std::optional<std::string> value;
};

class Setting {
 public:
  Setting() = default;
  explicit Setting(std::shared_ptr<SettingState> s) : s_(std::move(s)) {}
  std::int64_t id() const;
  const std::optional<std::string>& key() const;
  const std::optional<std::string>& value() const;
  void set_value(std::optional<std::string> v);
  bool same_as(const Setting& o) const { return s_ == o.s_; }

 private:
  std::shared_ptr<SettingState> s_;
};

}  // namespace kestrava
