// The removed_videos table: one row per path whose record the cleanup removed, keeping what
// the record held; written in the commit that deletes the records, taken back in the scan's
// commit that registers the file again.
#include "store/removed_videos.h"

#include <cstdio>
#include <cstring>

#include "store/content_fingerprints.h"
#include "store/records.h"
#include "store/side_table.h"
#include "store/video_views.h"

namespace kestrava {

namespace {

using R = RemovedVideo;
using V = VideoRow;

const SideTable<RemovedVideo>& removed_table() {
  // Times are kept as the stored text they were read as, so DATETIME columns hold text here.
  static const SideTable<RemovedVideo> table({
      .name = "removed_videos",
      .columns = {mirror_column<&R::file_path, &V::file_path>(kNotNull), mirror_column<&R::filename, &V::filename>(),
                  mirror_column<&R::file_size, &V::file_size>(), mirror_column<&R::file_mtime, &V::file_mtime>(),
                  mirror_column<&R::tags, &V::tags>(), mirror_column<&R::star_count, &V::star_count>(),
                  mirror_column<&R::score, &V::score>(), mirror_column<&R::play_count, &V::play_count>(),
                  mirror_column<&R::last_accessed, &V::last_accessed>(), mirror_column<&R::comment1, &V::comment1>(),
                  mirror_column<&R::comment2, &V::comment2>(), mirror_column<&R::comment3, &V::comment3>(),
                  side_column<&R::removed_at>("removed_at", Storage::datetime)},
      .key = KeyDeclared::with_column,
      .join = {column_name<&V::file_path>, column_name<&V::file_path>},
      .indexes = "CREATE INDEX ix_removed_videos_size_time ON removed_videos (file_size, file_mtime);",
  });
  return table;
}

// What a returning file takes back from its entry, each into the videos column of its name.
constexpr const char* kRestored[] = {
    column_name<&V::tags>,          column_name<&V::star_count>, column_name<&V::score>,
    column_name<&V::play_count>,    column_name<&V::last_accessed>, column_name<&V::comment1>,
    column_name<&V::comment2>,      column_name<&V::comment3>,
};

// Times are kept as text in the database form, so restore_removed can bind last_accessed back
// without parsing it.
std::optional<std::string> time_text(const std::optional<LocalDateTime>& t) {
  if (!t) return std::nullopt;
  return format_db_time(*t);
}

std::string where_own(const char* column) { return std::string("t.") + column + " = ?"; }

}  // namespace

const DeclaredTable& removed_videos_table() { return removed_table(); }

RemovedVideo removed_entry_of(const VideoRow& r) {
  RemovedVideo e;
  // The path is the key of the entry. Records without one would all share the empty path and
  // replace each other.
  e.file_path = r.file_path.value_or("");
  e.filename = r.filename;
  e.file_size = r.file_size;
  e.file_mtime = time_text(r.file_mtime);
  e.tags = r.tags;
  e.star_count = r.star_count;
  e.score = r.score;
  e.play_count = r.play_count;
  e.last_accessed = time_text(r.last_accessed);
  e.comment1 = r.comment1;
  e.comment2 = r.comment2;
  e.comment3 = r.comment3;
  return e;
}

void remember_removed(UnitOfWork& uow, std::vector<RemovedVideo> entries, const LocalDateTime& at) {
  const std::string removed_at = format_db_time(at);
  for (RemovedVideo& e : entries) {
    e.removed_at = removed_at;
    set_removed_fingerprint(uow, e.file_path, e.fingerprint);
  }
  removed_table().save(uow, std::move(entries));
}

// Builds the key that read_removed_keys collects; a caller has to build its own through the same
// function for the two to match.
std::string size_time_key(double file_size, const std::string& file_mtime) {
  char buf[40];
  // Seventeen significant digits tell any two different doubles apart, and whole sizes stay plain:
  // 1048576.0 gives "1048576|". The longest double takes 24 characters, so the buffer is large
  // enough.
  std::snprintf(buf, sizeof buf, "%.17g|", file_size);
  return buf + file_mtime;
}

RemovedKeys read_removed_keys(UnitOfWork& uow) {
  static const std::string sql = std::string("SELECT ") + column_name<&V::file_path> + ", " +
                                 column_name<&V::file_size> + ", " + column_name<&V::file_mtime> + " FROM " +
                                 removed_table().name();
  RemovedKeys keys;
  StatementUse q(uow.connection().cached(sql));
  while (q->step()) {
    keys.paths.emplace_back(q->column_text(0));
    if (q->is_null(1) || q->is_null(2)) continue;
    // Stored by us in the database form, so the text compares as the scan formats it.
    keys.size_times.push_back(size_time_key(q->column_double(1), std::string(q->column_text(2))));
  }
  return keys;
}

std::optional<RemovedVideo> find_removed_by_path(UnitOfWork& uow, const std::string& file_path) {
  static const std::string by_path = where_own(column_name<&V::file_path>);
  std::vector<RemovedVideo> found =
      removed_table().select(uow, by_path, [&](Statement& q) { q.bind(1, std::string_view(file_path)); });
  if (found.empty()) return std::nullopt;
  found.front().fingerprint = removed_fingerprint(uow, file_path);
  return std::move(found.front());
}

std::vector<RemovedVideo> find_removed_by_size_time(UnitOfWork& uow, double file_size, const std::string& file_mtime,
                                                    int limit) {
  static const std::string by_size_time =
      where_own(column_name<&V::file_size>) + " AND " + where_own(column_name<&V::file_mtime>);
  std::vector<RemovedVideo> found = removed_table().select(
      uow, by_size_time,
      [&](Statement& q) {
        q.bind(1, file_size);
        q.bind(2, std::string_view(file_mtime));
      },
      limit);
  for (RemovedVideo& e : found) e.fingerprint = removed_fingerprint(uow, e.file_path);
  return found;
}

void restore_removed(UnitOfWork& uow, const std::string& file_path, RemovedVideo entry) {
  const SideTable<RemovedVideo>& table = removed_table();
  static const std::string update = [&table] {
    std::string sets;
    for (const char* name : kRestored) sets += std::string(sets.empty() ? "" : ", ") + name + " = ?";
    return std::string("UPDATE ") + RecordTraits<VideoRow>::table + " SET " + sets + " WHERE " +
           table.shape().join.video_column + " = ?";
  }();
  const std::string key = entry.file_path;
  uow.add_commit_step([&table, file_path, entry = std::move(entry)](Connection& c) {
    StatementUse up(c.cached(update));
    int param = 1;
    for (const char* name : kRestored) table.column(name).bind(*up, param++, entry);
    up->bind(param, std::string_view(file_path));
    up->run();
  });
  table.erase(uow, key);
  restore_view(uow, key, file_path);
  set_removed_fingerprint(uow, key, std::nullopt);
}

}  // namespace kestrava
