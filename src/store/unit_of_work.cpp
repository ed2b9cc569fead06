// The unit of work: identity map, pending changes, one-transaction commit, and the
// generation rule that makes loaded records re-read their rows after a commit.
#include "store/unit_of_work.h"

#include <charconv>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include "store/database.h"
#include "store/record_state.h"
#include "store/sqlite.h"

namespace kestrava {

namespace {

constexpr int kVideoColumnCount = 16;
constexpr const char* kVideoColumns[kVideoColumnCount] = {
    "id",       "filename",   "file_path", "has_thumbnail", "tags",          "star_count",
    "score",    "play_count", "file_size", "duration",      "added_at",      "last_accessed",
    "file_mtime", "comment1", "comment2",  "comment3"};

constexpr const char* kSelectVideos =
    "SELECT id, filename, file_path, has_thumbnail, tags, star_count, score, play_count, "
    "file_size, duration, added_at, last_accessed, file_mtime, comment1, comment2, comment3 "
    "FROM videos ";
constexpr const char* kSelectSettings = "SELECT id, \"key\", value FROM settings ";

constexpr std::uint32_t bit(int field) { return 1u << field; }
constexpr std::uint32_t bit(VideoField f) { return bit(static_cast<int>(f)); }

std::string with(const char* select, const char* rest) { return std::string(select) + rest; }

// ---- reading columns: INTEGER and REAL both accepted for numbers, NULL as nullopt.

void read_text(const Statement& q, int c, std::optional<std::string>& out) {
  if (q.is_null(c)) {
    out.reset();
  } else {
    out.emplace(q.column_text(c));
  }
}

std::optional<std::int64_t> read_int(const Statement& q, int c) {
  switch (q.column_type(c)) {
    case 5:  // SQLITE_NULL
      return std::nullopt;
    case 2:  // SQLITE_FLOAT
      return static_cast<std::int64_t>(q.column_double(c));
    default:
      return q.column_int64(c);
  }
}

std::optional<double> read_double(const Statement& q, int c) {
  if (q.is_null(c)) return std::nullopt;
  return q.column_double(c);
}

std::optional<bool> read_bool(const Statement& q, int c) {
  if (q.is_null(c)) return std::nullopt;
  return q.column_double(c) != 0.0;
}

std::optional<LocalDateTime> read_time(const Statement& q, int c) {
  if (q.is_null(c)) return std::nullopt;
  const std::string_view text = q.column_text(c);
  if (auto t = parse_db_time(text)) return t;
  throw std::runtime_error("Couldn't parse datetime string: '" + std::string(text) + "'");
}

void read_video(const Statement& q, VideoRow& r) {
  r.id = q.column_int64(0);
  read_text(q, 1, r.filename);
  read_text(q, 2, r.file_path);
  r.has_thumbnail = read_bool(q, 3);
  read_text(q, 4, r.tags);
  r.star_count = read_int(q, 5);
  r.score = read_int(q, 6);
  r.play_count = read_int(q, 7);
  r.file_size = read_double(q, 8);
  r.duration = read_double(q, 9);
  r.added_at = read_time(q, 10);
  r.last_accessed = read_time(q, 11);
  r.file_mtime = read_time(q, 12);
  read_text(q, 13, r.comment1);
  read_text(q, 14, r.comment2);
  read_text(q, 15, r.comment3);
}

void read_setting(const Statement& q, SettingRow& r) {
  r.id = q.column_int64(0);
  read_text(q, 1, r.key);
  read_text(q, 2, r.value);
}

// Keeps the fields with pending values; takes every other field from the fresh row.
void overlay_pending(VideoRow& fresh, VideoRow& held, std::uint32_t dirty) {
  if (dirty) {
    auto keep = [&](VideoField f, auto member) {
      if (dirty & bit(f)) fresh.*member = std::move(held.*member);
    };
    keep(VideoField::filename, &VideoRow::filename);
    keep(VideoField::file_path, &VideoRow::file_path);
    keep(VideoField::has_thumbnail, &VideoRow::has_thumbnail);
    keep(VideoField::tags, &VideoRow::tags);
    keep(VideoField::star_count, &VideoRow::star_count);
    keep(VideoField::score, &VideoRow::score);
    keep(VideoField::play_count, &VideoRow::play_count);
    keep(VideoField::file_size, &VideoRow::file_size);
    keep(VideoField::duration, &VideoRow::duration);
    keep(VideoField::added_at, &VideoRow::added_at);
    keep(VideoField::last_accessed, &VideoRow::last_accessed);
    keep(VideoField::file_mtime, &VideoRow::file_mtime);
    keep(VideoField::comment1, &VideoRow::comment1);
    keep(VideoField::comment2, &VideoRow::comment2);
    keep(VideoField::comment3, &VideoRow::comment3);
  }
  held = std::move(fresh);
}

void overlay_pending(SettingRow& fresh, SettingRow& held, std::uint32_t dirty) {
  if (dirty & bit(1)) fresh.key = std::move(held.key);
  if (dirty & bit(2)) fresh.value = std::move(held.value);
  held = std::move(fresh);
}

void read_row(const Statement& q, VideoRow& r) { read_video(q, r); }
void read_row(const Statement& q, SettingRow& r) { read_setting(q, r); }

// Takes the current row of `q` into a loaded record: the stored values, with the record's
// own pending changes laid over them.
template <class State>
void take_row(const Statement& q, State& s, std::uint64_t generation) {
  decltype(s.row) row;
  read_row(q, row);
  overlay_pending(row, s.row, s.dirty);
  s.generation = generation;
}

// ---- binding: BOOLEAN as 1/0, FLOAT always as a double, DATETIME in the stored text form.

void bind_value(Statement& s, int i, const std::optional<std::string>& v) {
  if (v) s.bind(i, std::string_view(*v)); else s.bind_null(i);
}
void bind_value(Statement& s, int i, const std::optional<std::int64_t>& v) {
  if (v) s.bind(i, *v); else s.bind_null(i);
}
void bind_value(Statement& s, int i, const std::optional<bool>& v) {
  if (v) s.bind(i, std::int64_t{*v ? 1 : 0}); else s.bind_null(i);
}
void bind_value(Statement& s, int i, const std::optional<double>& v) {
  if (v) s.bind(i, *v); else s.bind_null(i);
}
void bind_value(Statement& s, int i, const std::optional<LocalDateTime>& v) {
  if (v) s.bind(i, std::string_view(format_db_time(*v))); else s.bind_null(i);
}

void bind_video_field(Statement& s, int param, const VideoRow& r, int field) {
  switch (static_cast<VideoField>(field)) {
    case VideoField::filename: return bind_value(s, param, r.filename);
    case VideoField::file_path: return bind_value(s, param, r.file_path);
    case VideoField::has_thumbnail: return bind_value(s, param, r.has_thumbnail);
    case VideoField::tags: return bind_value(s, param, r.tags);
    case VideoField::star_count: return bind_value(s, param, r.star_count);
    case VideoField::score: return bind_value(s, param, r.score);
    case VideoField::play_count: return bind_value(s, param, r.play_count);
    case VideoField::file_size: return bind_value(s, param, r.file_size);
    case VideoField::duration: return bind_value(s, param, r.duration);
    case VideoField::added_at: return bind_value(s, param, r.added_at);
    case VideoField::last_accessed: return bind_value(s, param, r.last_accessed);
    case VideoField::file_mtime: return bind_value(s, param, r.file_mtime);
    case VideoField::comment1: return bind_value(s, param, r.comment1);
    case VideoField::comment2: return bind_value(s, param, r.comment2);
    case VideoField::comment3: return bind_value(s, param, r.comment3);
  }
}

// The insert defaults, for the fields the caller left unset.
void apply_insert_defaults(VideoState& s, const LocalDateTime& now) {
  VideoRow& r = s.row;
  auto unset = [&](VideoField f) { return !(s.dirty & bit(f)); };
  if (unset(VideoField::has_thumbnail)) r.has_thumbnail = false;
  if (unset(VideoField::tags)) r.tags = "";
  if (unset(VideoField::star_count)) r.star_count = 0;
  if (unset(VideoField::score)) r.score = 0;
  if (unset(VideoField::play_count)) r.play_count = 0;
  if (unset(VideoField::file_size)) r.file_size = 0.0;
  if (unset(VideoField::duration)) r.duration = 0.0;
  if (unset(VideoField::added_at)) r.added_at = now;
  if (unset(VideoField::last_accessed)) r.last_accessed = now;
  if (unset(VideoField::file_mtime)) r.file_mtime = now;
  if (unset(VideoField::comment1)) r.comment1 = "";
  if (unset(VideoField::comment2)) r.comment2 = "";
  if (unset(VideoField::comment3)) r.comment3 = "";
}

std::string update_sql(const char* table, const char* const* columns, int count, std::uint32_t dirty) {
  std::string sql = std::string("UPDATE ") + table + " SET ";
  bool first = true;
  for (int f = 1; f < count; ++f) {
    if (!(dirty & bit(f))) continue;
    if (!first) sql += ", ";
    first = false;
    sql += columns[f];
    sql += " = ?";
  }
  sql += " WHERE id = ?";
  return sql;
}

void expect_one_row(Connection& c, const char* table) {
  if (c.changes() != 1) {
    throw std::runtime_error(std::string("UPDATE statement on table '") + table +
                             "' expected to update 1 row(s); 0 were matched.");
  }
}

std::string json_id_array(const std::vector<std::int64_t>& ids) {
  std::string out;
  out.reserve(ids.size() * 8 + 2);
  out += '[';
  char buf[24];
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) out += ',';
    auto res = std::to_chars(buf, buf + sizeof buf, ids[i]);
    out.append(buf, res.ptr);
  }
  out += ']';
  return out;
}

}  // namespace

struct UnitOfWorkImpl {
  explicit UnitOfWorkImpl(Database& d) : db(&d) { open_core(); }

  Database* db;
  Database::Lease lease;
  std::shared_ptr<SessionCore> core;
  std::unordered_map<std::int64_t, std::shared_ptr<VideoState>> videos;
  std::unordered_map<std::int64_t, std::shared_ptr<SettingState>> settings;
  std::vector<std::shared_ptr<VideoState>> added_videos;
  std::vector<std::shared_ptr<SettingState>> added_settings;
  // Raw pointers: every state in these lists is held by the identity map while the unit is open.
  std::vector<VideoState*> changed_videos;
  std::vector<SettingState*> changed_settings;
  std::vector<VideoState*> removed_videos;

  void open_core() {
    core = std::make_shared<SessionCore>();
    core->impl = this;
  }

  // A closed unit of work starts afresh when used again; its old records stay detached.
  void reopen_if_closed() {
    if (!core->impl) open_core();
  }

  Connection& conn() {
    if (!lease.conn) lease = db->acquire();
    return *lease.conn;
  }

  // ---- loading through the identity map

  // The state for the current row of `q`: the loaded object when there is one (refreshed
  // when stale, its pending values kept), else a new one.
  std::shared_ptr<VideoState> adopt_video(const Statement& q, std::vector<std::shared_ptr<VideoState>>* fresh) {
    const std::int64_t id = q.column_int64(0);
    auto it = videos.find(id);
    if (it != videos.end()) {
      if (it->second->stale()) take_row(q, *it->second, core->generation);
      return it->second;
    }
    auto s = std::make_shared<VideoState>();
    s->core = core;
    s->generation = core->generation;
    read_video(q, s->row);
    if (fresh) {
      fresh->push_back(s);
    } else {
      videos.emplace(id, s);
    }
    return s;
  }

  std::vector<Video> load_videos(Statement& stmt) {
    StatementUse q(stmt);
    std::vector<Video> out;
    std::vector<std::shared_ptr<VideoState>> fresh;
    while (q->step()) out.emplace_back(adopt_video(*q, &fresh));
    // Entered after the query in one go: the map grows once, however many rows came.
    videos.reserve(videos.size() + fresh.size());
    for (auto& s : fresh) videos.emplace(s->row.id, std::move(s));
    return out;
  }

  std::optional<Video> load_one_video(Statement& stmt) {
    StatementUse q(stmt);
    if (!q->step()) return std::nullopt;
    return Video(adopt_video(*q, nullptr));
  }

  std::optional<Setting> load_one_setting(Statement& stmt) {
    StatementUse q(stmt);
    if (!q->step()) return std::nullopt;
    const std::int64_t id = q->column_int64(0);
    auto it = settings.find(id);
    if (it != settings.end()) {
      if (it->second->stale()) take_row(*q, *it->second, core->generation);
      return Setting(it->second);
    }
    auto s = std::make_shared<SettingState>();
    s->core = core;
    s->generation = core->generation;
    read_setting(*q, s->row);
    settings.emplace(id, s);
    return Setting(s);
  }

  void refresh(VideoState& s) {
    static const std::string sql = with(kSelectVideos, "WHERE id = ?");
    reread(s, sql, "Video");
  }

  void refresh(SettingState& s) {
    static const std::string sql = with(kSelectSettings, "WHERE id = ?");
    reread(s, sql, "Setting");
  }

  // Reads a stale record's row again; throws RecordGone when the row is gone.
  template <class State>
  void reread(State& s, const std::string& sql, const char* what) {
    StatementUse q(conn().cached(sql));
    q->bind(1, s.row.id);
    if (!q->step()) {
      throw RecordGone(std::string(what) + " " + std::to_string(s.row.id) +
                       " has been deleted, or its row is otherwise not present.");
    }
    take_row(*q, s, core->generation);
  }

  // ---- commit

  bool has_pending() const {
    return !added_videos.empty() || !added_settings.empty() || !changed_videos.empty() ||
           !changed_settings.empty() || !removed_videos.empty();
  }

  void commit() {
    if (!has_pending()) {
      ++core->generation;
      return;
    }
    Connection& c = conn();
    std::vector<std::int64_t> video_ids, setting_ids;
    try {
      StatementUse(c.cached("BEGIN IMMEDIATE"))->run();
      write_inserts(c, video_ids, setting_ids);
      write_updates(c);
      write_deletes(c);
      StatementUse(c.cached("COMMIT"))->run();
    } catch (...) {
      discard_after_failure(c);
      throw;
    }
    settle(video_ids, setting_ids);
  }

  void write_inserts(Connection& c, std::vector<std::int64_t>& video_ids,
                     std::vector<std::int64_t>& setting_ids) {
    if (!added_videos.empty()) {
      const LocalDateTime now = now_local();  // one insert time for the whole commit
      Statement& ins = c.cached(
          "INSERT INTO videos (filename, file_path, has_thumbnail, tags, star_count, score, "
          "play_count, file_size, duration, added_at, last_accessed, file_mtime, comment1, "
          "comment2, comment3) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
      video_ids.reserve(added_videos.size());
      for (auto& s : added_videos) {
        apply_insert_defaults(*s, now);
        StatementUse q(ins);
        for (int f = 1; f < kVideoColumnCount; ++f) bind_video_field(*q, f, s->row, f);
        q->run();
        video_ids.push_back(c.last_insert_rowid());
      }
    }
    if (!added_settings.empty()) {
      Statement& ins = c.cached("INSERT INTO settings (\"key\", value) VALUES (?, ?)");
      for (auto& s : added_settings) {
        StatementUse q(ins);
        bind_value(*q, 1, s->row.key);
        bind_value(*q, 2, s->row.value);
        q->run();
        setting_ids.push_back(c.last_insert_rowid());
      }
    }
  }

  void write_updates(Connection& c) {
    for (VideoState* s : changed_videos) {
      if (s->marked_for_delete || s->status != RecordStatus::persistent || !s->dirty) continue;
      StatementUse q(c.cached(update_sql("videos", kVideoColumns, kVideoColumnCount, s->dirty)));
      int param = 1;
      for (int f = 1; f < kVideoColumnCount; ++f) {
        if (s->dirty & bit(f)) bind_video_field(*q, param++, s->row, f);
      }
      q->bind(param, s->row.id);
      q->run();
      expect_one_row(c, "videos");
    }
    for (SettingState* s : changed_settings) {
      if (s->status != RecordStatus::persistent || !(s->dirty & bit(2))) continue;
      StatementUse q(c.cached("UPDATE settings SET value = ? WHERE id = ?"));
      bind_value(*q, 1, s->row.value);
      q->bind(2, s->row.id);
      q->run();
      expect_one_row(c, "settings");
    }
  }

  void write_deletes(Connection& c) {
    for (VideoState* s : removed_videos) {
      StatementUse q(c.cached("DELETE FROM videos WHERE id = ?"));
      q->bind(1, s->row.id);
      q->run();
    }
  }

  // The transaction succeeded: added records get their ids and join the map, deleted ones
  // leave it, and every loaded record becomes stale.
  void settle(const std::vector<std::int64_t>& video_ids, const std::vector<std::int64_t>& setting_ids) {
    const std::uint64_t committed = core->generation;
    for (std::size_t i = 0; i < added_videos.size(); ++i) {
      auto& s = added_videos[i];
      s->row.id = video_ids[i];
      s->status = RecordStatus::persistent;
      s->dirty = 0;
      s->generation = committed;
      videos[s->row.id] = std::move(s);
    }
    for (std::size_t i = 0; i < added_settings.size(); ++i) {
      auto& s = added_settings[i];
      s->row.id = setting_ids[i];
      s->status = RecordStatus::persistent;
      s->dirty = 0;
      s->generation = committed;
      settings[s->row.id] = std::move(s);
    }
    for (VideoState* s : changed_videos) {
      s->dirty = 0;
      s->queued = false;
    }
    for (SettingState* s : changed_settings) {
      s->dirty = 0;
      s->queued = false;
    }
    for (VideoState* s : removed_videos) {
      s->status = RecordStatus::deleted;
      s->marked_for_delete = false;
      s->dirty = 0;
      videos.erase(s->row.id);  // last: may free *s
    }
    clear_pending();
    ++core->generation;
  }

  // The transaction failed: roll it back and forget every pending change; loaded records
  // re-read their stored values at their next access.
  void discard_after_failure(Connection& c) {
    if (c.in_transaction()) {
      try {
        c.exec("ROLLBACK");
      } catch (...) {
      }
    }
    for (auto& s : added_videos) s->status = RecordStatus::transient;
    for (auto& s : added_settings) s->status = RecordStatus::transient;
    for (VideoState* s : changed_videos) {
      s->dirty = 0;
      s->queued = false;
    }
    for (SettingState* s : changed_settings) {
      s->dirty = 0;
      s->queued = false;
    }
    for (VideoState* s : removed_videos) s->marked_for_delete = false;
    clear_pending();
    ++core->generation;
  }

  void clear_pending() {
    added_videos.clear();
    added_settings.clear();
    changed_videos.clear();
    changed_settings.clear();
    removed_videos.clear();
  }

  void close() {
    if (!core->impl) return;
    core->impl = nullptr;
    for (auto& s : added_videos) s->status = RecordStatus::transient;
    for (auto& s : added_settings) s->status = RecordStatus::transient;
    clear_pending();
    videos.clear();
    settings.clear();
    lease = Database::Lease();
  }
};

// ---- the hooks of record_state.h

namespace {

template <class State>
void refresh_any(State& s) {
  UnitOfWorkImpl* impl = s.core->impl;
  if (!impl) {
    throw DetachedRecord("record " + std::to_string(s.row.id) +
                         " is detached from its closed unit of work; a field a commit "
                         "expired cannot be read");
  }
  impl->refresh(s);
}

}  // namespace

void refresh_record(VideoState& s) { refresh_any(s); }
void refresh_record(SettingState& s) { refresh_any(s); }

void note_change(VideoState& s, int field) {
  s.dirty |= bit(field);
  if (s.status == RecordStatus::persistent && !s.queued && s.core->impl) {
    s.queued = true;
    s.core->impl->changed_videos.push_back(&s);
  }
}

void note_change(SettingState& s, int field) {
  s.dirty |= bit(field);
  if (s.status == RecordStatus::persistent && !s.queued && s.core->impl) {
    s.queued = true;
    s.core->impl->changed_settings.push_back(&s);
  }
}

// ---- UnitOfWork

UnitOfWork::UnitOfWork(Database& db) : impl_(std::make_unique<UnitOfWorkImpl>(db)) {}
UnitOfWork::~UnitOfWork() { close(); }
UnitOfWork::UnitOfWork(UnitOfWork&&) noexcept = default;
UnitOfWork& UnitOfWork::operator=(UnitOfWork&& o) noexcept {
  if (this != &o) {
    close();
    impl_ = std::move(o.impl_);
  }
  return *this;
}

std::optional<Video> UnitOfWork::find_video(std::int64_t id) {
  impl_->reopen_if_closed();
  static const std::string sql = with(kSelectVideos, "WHERE id = ? LIMIT 1");
  Statement& q = impl_->conn().cached(sql);
  q.bind(1, id);
  return impl_->load_one_video(q);
}

std::optional<Video> UnitOfWork::find_video_by_path(std::string_view file_path) {
  impl_->reopen_if_closed();
  Statement& q = impl_->conn().cached(with(kSelectVideos, "WHERE file_path = ? LIMIT 1"));
  q.bind(1, file_path);
  return impl_->load_one_video(q);
}

std::optional<Setting> UnitOfWork::find_setting(std::string_view key) {
  impl_->reopen_if_closed();
  Statement& q = impl_->conn().cached(with(kSelectSettings, "WHERE \"key\" = ? LIMIT 1"));
  q.bind(1, key);
  return impl_->load_one_setting(q);
}

std::vector<Video> UnitOfWork::all_videos() {
  impl_->reopen_if_closed();
  return impl_->load_videos(impl_->conn().cached(with(kSelectVideos, "ORDER BY id")));
}

std::vector<Video> UnitOfWork::videos_by_ids(const std::vector<std::int64_t>& ids) {
  impl_->reopen_if_closed();
  if (ids.empty()) return {};
  // One bound JSON array instead of one variable per id: no limit on the list's length.
  Statement& q = impl_->conn().cached(
      with(kSelectVideos, "WHERE id IN (SELECT value FROM json_each(?)) ORDER BY id"));
  q.bind(1, std::string_view(json_id_array(ids)));
  return impl_->load_videos(q);
}

std::vector<Video> UnitOfWork::videos_by_marker(bool ignored) {
  impl_->reopen_if_closed();
  Statement& q = impl_->conn().cached(
      with(kSelectVideos, ignored ? "WHERE comment3 = ? ORDER BY id" : "WHERE comment3 != ? ORDER BY id"));
  q.bind(1, kIgnoredMarker);
  return impl_->load_videos(q);
}

void UnitOfWork::each_video_row_by_marker(bool ignored, const std::function<void(const VideoRow&)>& visit) {
  impl_->reopen_if_closed();
  Statement& q = impl_->conn().cached(
      with(kSelectVideos, ignored ? "WHERE comment3 = ? ORDER BY id" : "WHERE comment3 != ? ORDER BY id"));
  q.bind(1, kIgnoredMarker);
  StatementUse use(q);
  VideoRow row;
  while (use->step()) {
    row = VideoRow{};
    read_video(*use, row);
    visit(row);
  }
}

std::vector<Video> UnitOfWork::videos_with_tags_like(std::string_view text) {
  impl_->reopen_if_closed();
  Statement& q = impl_->conn().cached(with(kSelectVideos, "WHERE tags LIKE '%' || ? || '%' ORDER BY id"));
  q.bind(1, text);
  return impl_->load_videos(q);
}

Video UnitOfWork::add_video() {
  impl_->reopen_if_closed();
  auto s = std::make_shared<VideoState>();
  s->core = impl_->core;
  s->generation = impl_->core->generation;
  s->status = RecordStatus::pending;
  impl_->added_videos.push_back(s);
  return Video(std::move(s));
}

Setting UnitOfWork::add_setting(std::string key, std::string value) {
  impl_->reopen_if_closed();
  auto s = std::make_shared<SettingState>();
  s->core = impl_->core;
  s->generation = impl_->core->generation;
  s->status = RecordStatus::pending;
  s->row.key = std::move(key);
  s->row.value = std::move(value);
  s->dirty = bit(1) | bit(2);
  impl_->added_settings.push_back(s);
  return Setting(std::move(s));
}

void UnitOfWork::remove(const Video& v) {
  impl_->reopen_if_closed();
  VideoState* s = v.state();
  if (!s || s->core != impl_->core) {
    throw std::invalid_argument("the record does not belong to this unit of work");
  }
  if (s->status == RecordStatus::pending) {
    auto& added = impl_->added_videos;
    for (auto it = added.begin(); it != added.end(); ++it) {
      if (it->get() == s) {
        s->status = RecordStatus::transient;
        added.erase(it);
        break;
      }
    }
    return;
  }
  if (s->status != RecordStatus::persistent || s->marked_for_delete) return;
  s->marked_for_delete = true;
  impl_->removed_videos.push_back(s);
}

void UnitOfWork::commit() {
  impl_->reopen_if_closed();
  impl_->commit();
}

void UnitOfWork::close() {
  if (impl_) impl_->close();
}

}  // namespace kestrava
