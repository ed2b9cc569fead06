// The unit of work: every handler and task reads and changes records through one.
//
// Rules callers rely on:
//  1. Nothing is written before commit(); commit() sends every pending addition, change and
//     deletion in one transaction; closing without commit discards them. A failed commit
//     discards the whole transaction (and the pending changes) and throws.
//  2. No automatic flush: queries see only committed rows and test stored values; a record
//     already loaded comes back as the same object, with its pending changes.
//  3. One object per row within one unit of work.
//  4. After a commit every loaded record re-reads its row at its next field access.
//  5. After close() loaded records keep the values they had read; fields a commit marked for
//     re-reading can no longer be read, and no field can be set (DetachedRecord). A closed unit
//     of work stays closed: every call but close() throws UnitOfWorkClosed.
//  6. DateTime defaults (added_at, last_accessed, file_mtime) are the local time of the
//     commit that inserts the row.
// Queries that yield several records yield them in ascending id order. A unit of work is
// used by one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/records.h"

namespace kestrava {

class Connection;
class Database;
struct UnitOfWorkImpl;

// A query, change or commit asked of a closed (or moved-from) unit of work.
struct UnitOfWorkClosed : std::logic_error { using std::logic_error::logic_error; };

class UnitOfWork {
 public:
  explicit UnitOfWork(Database& db);
  ~UnitOfWork();  // close()
  UnitOfWork(UnitOfWork&&) noexcept;
  UnitOfWork& operator=(UnitOfWork&&) noexcept;

  std::optional<Video> find_video(std::int64_t id);
  std::optional<Video> find_video_by_path(std::string_view file_path);
  std::optional<Setting> find_setting(std::string_view key);

  std::vector<Video> all_videos();
  // Each matching record once, whatever the order and repetitions of `ids`; any length.
  std::vector<Video> videos_by_ids(const std::vector<std::int64_t>& ids);
  // ignored=true: the hidden list (comment3 = "ignored"); false: the shown list (any other
  // text). NULL is in neither: the one rule of marker_condition (store/record_traits.h).
  std::vector<Video> videos_by_marker(bool ignored);
  // The rows of videos_by_marker(ignored), in id order, handed to `visit` one at a time as
  // they are read and kept nowhere (a listing that must not hold every record at once).
  // Pending changes of this unit of work are not seen.
  void each_video_row_by_marker(bool ignored, const std::function<void(const VideoRow&)>& visit);
  // Every video's row, hidden ones included, in id order, with only `fields` read (the other
  // fields stay null), handed to `visit` a batch at a time as each_video_row_by_marker does.
  // For readers that need a few columns of every record (the export file).
  void each_video_fields(std::initializer_list<VideoField> fields, const std::function<void(const VideoRow&)>& visit);
  // tags LIKE '%' || text || '%' (SQLite's LIKE: ASCII case folded, % and _ wildcards).
  std::vector<Video> videos_with_tags_like(std::string_view text);

  // A new pending record; fields left unset take their insert defaults at commit:
  // has_thumbnail false, tags "", star_count/score/play_count 0, file_size/duration 0.0,
  // the three times the commit's local time, comment1-3 "", filename/file_path NULL.
  Video add_video();
  Setting add_setting(std::string key, std::string value);
  // Marks a loaded record for deletion at the next commit.
  void remove(const Video& v);
  // Sets star_count of every video named by `ids` at the next commit, after the changes of
  // loaded records, with one statement that loads none of them (a selection of 100,000 would
  // otherwise be read whole only to change one column). Ids without a row are passed over.
  void set_star_count_of(const std::vector<std::int64_t>& ids, std::int64_t star_count);
  // Sets the tags text of each named video to the text given with it, exactly, at the next
  // commit, in the same way: no record loaded, ids without a row passed over, every text
  // stored whole (U+0000 included). An id named twice takes its last text.
  void set_tags_of(std::vector<std::pair<std::int64_t, std::string>> texts);
  // The same for texts that lie elsewhere (a request's body, say), read where they lie and never
  // copied: each must stay as it is until the next commit or the end of this unit of work.
  void set_tags_in_place(std::vector<std::pair<std::int64_t, std::string_view>> texts);

  // What set_fields_of writes to one video: each field whose flag is set, to the value given
  // (absent: NULL); the other fields stay as they are.
  struct FieldEdit {
    std::int64_t id = 0;
    bool sets_tags = false;
    std::optional<std::string_view> tags;  // viewed, not copied: see set_fields_of
    bool sets_star_count = false;
    std::optional<std::int64_t> star_count;
  };
  // Writes each edit at the next commit, after the changes of loaded records, with one
  // prepared statement bound per edit (texts with their length, U+0000 included) and no record
  // loaded; ids without a row are passed over. The texts are not copied: what they view must
  // stay alive until the commit or close. For writes of many records whose fields each differ
  // (an import), where the identity map would hold every record whole.
  void set_fields_of(std::vector<FieldEdit> edits);

  void commit();
  // Discards what is pending and gives the connection back; a second close does nothing.
  void close();

  // For tables of their own beside videos and settings: the unit's connection (outside a
  // commit it holds no transaction, so reads see committed rows only), and steps that the
  // next commit runs in its own transaction after its inserts, updates and deletes. A step
  // that throws fails the commit like any other write; the steps are dropped after the
  // commit, whether it succeeded or failed, and on close.
  Connection& connection();
  void add_commit_step(std::function<void(Connection&)> step);

  UnitOfWorkImpl& impl() { return *impl_; }

 private:
  UnitOfWorkImpl& open_impl();  // throws UnitOfWorkClosed
  std::unique_ptr<UnitOfWorkImpl> impl_;
};

}  // namespace kestrava
