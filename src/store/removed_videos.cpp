// The removed_videos table: its creation, writing entries, finding and restoring them.
#include "store/removed_videos.h"

#include <cstdio>

#include "store/records.h"
#include "store/sqlite.h"

namespace kestrava {

namespace {

// The primary key on file_path is what lets INSERT OR REPLACE keep one entry per path. The index
// covers the lookup by size and time.
constexpr const char* kCreate =
    "CREATE TABLE removed_videos (file_path VARCHAR NOT NULL PRIMARY KEY, filename VARCHAR, "
    "file_size FLOAT, file_mtime DATETIME, tags VARCHAR, star_count INTEGER, score INTEGER, "
    "play_count INTEGER, last_accessed DATETIME, comment1 VARCHAR, comment2 VARCHAR, "
    "comment3 VARCHAR, removed_at DATETIME);"
    "CREATE INDEX ix_removed_videos_size_time ON removed_videos (file_size, file_mtime);";

// The order is a contract: read_entry reads these columns by position from 0, and remember_removed
// binds them from 1, so tags is column 4 there and parameter 5 here. Change all three together.
// removed_at is left out because only the insert names it.
constexpr const char* kColumns =
    "file_path, filename, file_size, file_mtime, tags, star_count, score, play_count, "
    "last_accessed, comment1, comment2, comment3";

// An unset value is bound as NULL, not as empty text, so the difference survives being stored and
// restored.
void bind_text(Statement& s, int i, const std::optional<std::string>& v) {
  if (v) s.bind(i, std::string_view(*v)); else s.bind_null(i);
}
void bind_int(Statement& s, int i, const std::optional<std::int64_t>& v) {
  if (v) s.bind(i, *v); else s.bind_null(i);
}
void bind_real(Statement& s, int i, const std::optional<double>& v) {
  if (v) s.bind(i, *v); else s.bind_null(i);
}

// NULL is tested first to keep it apart from empty text. The text is copied because SQLite's
// column memory lasts only until the statement moves on.
std::optional<std::string> text_at(const Statement& q, int c) {
  if (q.is_null(c)) return std::nullopt;
  return std::string(q.column_text(c));
}
std::optional<std::int64_t> int_at(const Statement& q, int c) {
  if (q.is_null(c)) return std::nullopt;
  return q.column_int64(c);
}

RemovedVideo read_entry(const Statement& q) {
  RemovedVideo e;
  // The one column declared NOT NULL, so it needs no null test.
  e.file_path = std::string(q.column_text(0));
  e.filename = text_at(q, 1);
  if (!q.is_null(2)) e.file_size = q.column_double(2);
  e.file_mtime = text_at(q, 3);
  e.tags = text_at(q, 4);
  e.star_count = int_at(q, 5);
  e.score = int_at(q, 6);
  e.play_count = int_at(q, 7);
  e.last_accessed = text_at(q, 8);
  e.comment1 = text_at(q, 9);
  e.comment2 = text_at(q, 10);
  e.comment3 = text_at(q, 11);
  return e;
}

// Times are kept as text in the database form, so restore_removed can bind last_accessed back
// without parsing it.
std::optional<std::string> time_text(const std::optional<LocalDateTime>& t) {
  if (!t) return std::nullopt;
  return format_db_time(*t);
}

}  // namespace

void create_removed_videos_table(Connection& conn) {
  // A table that already exists is left as it is, whatever its columns.
  if (!conn.table_exists("removed_videos")) conn.exec(kCreate);
}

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

void remember_removed(Connection& conn, const std::vector<RemovedVideo>& entries, const LocalDateTime& at) {
  if (entries.empty()) return;
  // Formatted once, so all entries of one call carry the same removal time.
  const std::string removed_at = format_db_time(at);
  Statement& ins = conn.cached(std::string("INSERT OR REPLACE INTO removed_videos (") + kColumns +
                               ", removed_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  for (const RemovedVideo& e : entries) {
    // One use per entry, since SQLite refuses new bindings on a statement that was stepped and not
    // reset.
    StatementUse q(ins);
    q->bind(1, std::string_view(e.file_path));
    bind_text(*q, 2, e.filename);
    bind_real(*q, 3, e.file_size);
    bind_text(*q, 4, e.file_mtime);
    bind_text(*q, 5, e.tags);
    bind_int(*q, 6, e.star_count);
    bind_int(*q, 7, e.score);
    bind_int(*q, 8, e.play_count);
    bind_text(*q, 9, e.last_accessed);
    bind_text(*q, 10, e.comment1);
    bind_text(*q, 11, e.comment2);
    bind_text(*q, 12, e.comment3);
    q->bind(13, std::string_view(removed_at));
    q->run();
  }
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

RemovedKeys read_removed_keys(Connection& conn) {
  RemovedKeys keys;
  StatementUse q(conn.cached("SELECT file_path, file_size, file_mtime FROM removed_videos"));
  while (q->step()) {
    keys.paths.emplace_back(q->column_text(0));
    // An entry without a size or a time can be found by its path only. The two lists therefore do
    // not line up by index, and size_times may hold duplicates.
    if (q->is_null(1) || q->is_null(2)) continue;
    // Stored by us in the database form, so the text compares as the scan formats it.
    keys.size_times.push_back(size_time_key(q->column_double(1), std::string(q->column_text(2))));
  }
  return keys;
}

std::optional<RemovedVideo> find_removed_by_path(Connection& conn, const std::string& file_path) {
  StatementUse q(conn.cached(std::string("SELECT ") + kColumns + " FROM removed_videos WHERE file_path = ?"));
  q->bind(1, std::string_view(file_path));
  // The path is the primary key, so there is one row at most and a single step is enough.
  if (!q->step()) return std::nullopt;
  return read_entry(*q);
}

std::vector<RemovedVideo> find_removed_by_size_time(Connection& conn, double file_size,
                                                    const std::string& file_mtime, int limit) {
  // The size is compared exactly, so the caller must pass the same double that was stored. No
  // order is given, so with more matches than the limit it is open which ones come back. A limit
  // of 2 is enough to tell a single match from several.
  StatementUse q(conn.cached(std::string("SELECT ") + kColumns +
                             " FROM removed_videos WHERE file_size = ? AND file_mtime = ? LIMIT ?"));
  q->bind(1, file_size);
  q->bind(2, std::string_view(file_mtime));
  q->bind(3, std::int64_t{limit});
  std::vector<RemovedVideo> out;
  while (q->step()) out.push_back(read_entry(*q));
  return out;
}

// The two paths may differ: an entry remembered as a/x.mp4 can be restored to the record now at
// b/x.mp4. The update goes by file_path and the delete by the entry's own path. The videos row has
// to exist beforehand, since an UPDATE that matches no row is no error in SQLite and the entry is
// deleted all the same.
void restore_removed(Connection& conn, const std::string& file_path, const RemovedVideo& e) {
  StatementUse up(conn.cached(
      "UPDATE videos SET tags = ?, star_count = ?, score = ?, play_count = ?, last_accessed = ?, "
      "comment1 = ?, comment2 = ?, comment3 = ? WHERE file_path = ?"));
  // Values remembered as NULL are written too, replacing what the record holds. The filename, size
  // and file time stay those of the present record.
  bind_text(*up, 1, e.tags);
  bind_int(*up, 2, e.star_count);
  bind_int(*up, 3, e.score);
  bind_int(*up, 4, e.play_count);
  bind_text(*up, 5, e.last_accessed);
  bind_text(*up, 6, e.comment1);
  bind_text(*up, 7, e.comment2);
  bind_text(*up, 8, e.comment3);
  up->bind(9, std::string_view(file_path));
  up->run();
  StatementUse del(conn.cached("DELETE FROM removed_videos WHERE file_path = ?"));
  del->bind(1, std::string_view(e.file_path));
  del->run();
}

}  // namespace kestrava
