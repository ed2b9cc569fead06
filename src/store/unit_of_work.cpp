// The unit of work: identity map, pending changes, one-transaction commit, and the
// generation rule that makes loaded records re-read their rows after a commit.
#include "store/unit_of_work.h"

#include <charconv>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "common/json.h"
#include "store/catalogue_version.h"
#include "store/database.h"
#include "store/record_state.h"
#include "store/record_traits.h"
#include "store/row_codec.h"
#include "store/sqlite.h"
#include "store/store_fault.h"

namespace kestrava {

namespace {

// " ORDER BY id", and " IN (...)" over the ids of one bound JSON array.
const std::string kByIdOrder = std::string(" ORDER BY ") + kIdColumn;
constexpr const char* kInIdList = " IN (SELECT value FROM json_each(?))";
// "id > ? ORDER BY id LIMIT ?": the end of a batch's condition (see visit_in_batches).
const std::string kBatchAfterId = std::string(kIdColumn) + " > ?" + kByIdOrder + " LIMIT ?";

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

// Takes the current row of `q` into a loaded record: the stored values, with the record's
// own pending changes laid over them.
template <class State>
void take_row(const Statement& q, State& s, std::uint64_t generation) {
  decltype(s.row) row;
  read_row(q, row);
  overlay_pending(row, s.row, s.dirty);
  s.generation = generation;
}

// What a unit of work keeps of one kind of record.
template <class Row>
struct Tracked {
  using State = typename RecordTraits<Row>::State;
  std::unordered_map<std::int64_t, std::shared_ptr<State>> loaded;  // the identity map
  std::vector<std::shared_ptr<State>> added;
  // Raw pointers: every state in these lists is held by the identity map while the unit is open.
  std::vector<State*> changed;
  std::vector<State*> removed;
  std::vector<std::int64_t> inserted_ids;  // of `added`, during a commit

  bool has_pending() const { return !added.empty() || !changed.empty() || !removed.empty(); }

  void clear_pending() {
    added.clear();
    changed.clear();
    removed.clear();
    inserted_ids.clear();
  }
};

}  // namespace

struct UnitOfWorkImpl {
  explicit UnitOfWorkImpl(Database& d) : db(&d), core(std::make_shared<SessionCore>()) {
    core->impl = this;
  }

  Database* db;
  Database::Lease lease;
  std::shared_ptr<SessionCore> core;
  Tracked<VideoRow> videos;
  Tracked<SettingRow> settings;
  // Writes of other tables that must land in the same transaction, in the order added.
  std::vector<std::function<void(Connection&)>> commit_steps;
  // Set-based writes to `videos` that load no record, run after the record changes.
  std::vector<std::function<void(Connection&)>> video_writes;

  template <class Row>
  Tracked<Row>& tracked() {
    if constexpr (std::is_same_v<Row, VideoRow>) return videos; else return settings;
  }

  // Calls f(tracked) for both kinds of record, videos first.
  template <class F>
  void for_each_kind(F&& f) {
    f(videos);
    f(settings);
  }

  bool open() const { return core->impl != nullptr; }

  Connection& conn() {
    if (!lease.conn) lease = db->acquire();
    return *lease.conn;
  }

  template <class Row>
  std::shared_ptr<typename Tracked<Row>::State> new_state(RecordStatus status) {
    auto s = std::make_shared<typename Tracked<Row>::State>();
    s->core = core;
    s->generation = core->generation;
    s->status = status;
    return s;
  }

  // ---- loading through the identity map

  // The state for the current row of `q`: the loaded object when there is one (refreshed
  // when stale, its pending values kept), else a new one, entered in the map unless `fresh`
  // collects it.
  template <class Row>
  auto adopt(const Statement& q, std::vector<std::shared_ptr<typename Tracked<Row>::State>>* fresh) {
    auto& map = tracked<Row>().loaded;
    const std::int64_t id = q.column_int64(0);
    auto it = map.find(id);
    if (it != map.end()) {
      if (it->second->stale()) take_row(q, *it->second, core->generation);
      return it->second;
    }
    auto s = new_state<Row>(RecordStatus::persistent);
    read_row(q, s->row);
    if (fresh) {
      fresh->push_back(s);
    } else {
      map.emplace(id, s);
    }
    return s;
  }

  template <class Row, class Handle>
  std::vector<Handle> load_all(Statement& stmt) {
    StatementUse q(stmt);
    std::vector<Handle> out;
    std::vector<std::shared_ptr<typename Tracked<Row>::State>> fresh;
    while (q->step()) out.emplace_back(adopt<Row>(*q, &fresh));
    // Entered after the query in one go: the map grows once, however many rows came.
    auto& map = tracked<Row>().loaded;
    map.reserve(map.size() + fresh.size());
    for (auto& s : fresh) map.emplace(s->row.id, std::move(s));
    return out;
  }

  template <class Row, class Handle>
  std::optional<Handle> load_one(Statement& stmt) {
    StatementUse q(stmt);
    if (!q->step()) return std::nullopt;
    return Handle(adopt<Row>(*q, nullptr));
  }

  // Reads a stale record's row again; throws RecordGone when the row is gone.
  template <class State>
  void refresh(State& s) {
    using Row = decltype(s.row);
    static const std::string sql = select_sql<Row>(std::string("WHERE ") + kIdColumn + " = ?");
    StatementUse q(conn().cached(sql));
    q->bind(1, s.row.id);
    if (!q->step()) {
      throw RecordGone(std::string(RecordTraits<Row>::noun) + " " + std::to_string(s.row.id) +
                       " has been deleted, or its row is otherwise not present.");
    }
    take_row(*q, s, core->generation);
  }

  // ---- commit

  bool has_pending() const {
    return videos.has_pending() || settings.has_pending() || !commit_steps.empty() || !video_writes.empty();
  }

  void commit() {
    if (!has_pending()) {
      ++core->generation;
      return;
    }
    // A damaged file is never written: a change could land on a good page and be reported
    // as saved while the pages around it are lost.
    if (auto damage = db->health().damage()) throw StoreFault::told(StoreFault::Kind::corrupt, *damage);
    Connection& c = conn();
    const bool touches_videos = videos.has_pending() || !video_writes.empty();
    try {
      StatementUse(c.cached("BEGIN IMMEDIATE"))->run();
      const LocalDateTime now = db->clock().now();  // one insert time for the whole commit
      for_each_kind([&](auto& t) { write_inserts(c, t, now); });
      for_each_kind([&](auto& t) { write_updates(c, t); });
      for_each_kind([&](auto& t) { write_deletes(c, t); });
      for (auto& write : video_writes) write(c);
      for (auto& step : commit_steps) step(c);
      StatementUse(c.cached("COMMIT"))->run();
      db->version().note_commit(touches_videos);
    } catch (...) {
      discard_after_failure(c);
      throw;
    }
    commit_steps.clear();
    video_writes.clear();
    for_each_kind([&](auto& t) { settle(t); });
    ++core->generation;
  }

  template <class Row>
  void write_inserts(Connection& c, Tracked<Row>& t, const LocalDateTime& now) {
    if (t.added.empty()) return;
    Statement& ins = c.cached(insert_sql<Row>());
    t.inserted_ids.reserve(t.added.size());
    for (auto& s : t.added) {
      apply_insert_defaults(s->row, s->dirty, now);
      StatementUse q(ins);
      bind_fields(*q, s->row, all_fields<Row>());
      q->run();
      t.inserted_ids.push_back(c.last_insert_rowid());
    }
  }

  template <class Row>
  void write_updates(Connection& c, Tracked<Row>& t) {
    // One statement per set of changed columns, its text built once per commit rather than
    // once per record (an import changes the same two columns of 100,000 records).
    std::unordered_map<std::uint32_t, Statement*> by_columns;
    for (auto* s : t.changed) {
      if (s->marked_for_delete || s->status != RecordStatus::persistent || !s->dirty) continue;
      Statement*& update = by_columns[s->dirty];
      if (!update) update = &c.cached(update_sql<Row>(s->dirty));
      StatementUse q(*update);
      const int param = bind_fields(*q, s->row, s->dirty);
      q->bind(param, s->row.id);
      q->run();
      expect_one_row(c, RecordTraits<Row>::table);
    }
  }

  template <class Row>
  void write_deletes(Connection& c, Tracked<Row>& t) {
    if (t.removed.empty()) return;
    static const std::string sql = std::string("DELETE FROM ") + RecordTraits<Row>::table + " WHERE " + kIdColumn + " = ?";
    for (auto* s : t.removed) {
      StatementUse q(c.cached(sql));
      q->bind(1, s->row.id);
      q->run();
    }
  }

  // The transaction succeeded: added records get their ids and join the map, deleted ones
  // leave it; the caller then makes every loaded record stale.
  template <class Row>
  void settle(Tracked<Row>& t) {
    const std::uint64_t committed = core->generation;
    for (std::size_t i = 0; i < t.added.size(); ++i) {
      auto& s = t.added[i];
      s->row.id = t.inserted_ids[i];
      s->status = RecordStatus::persistent;
      s->dirty = 0;
      s->generation = committed;
      t.loaded[s->row.id] = std::move(s);
    }
    for (auto* s : t.changed) {
      s->dirty = 0;
      s->queued = false;
    }
    for (auto* s : t.removed) {
      s->status = RecordStatus::deleted;
      s->marked_for_delete = false;
      s->dirty = 0;
      t.loaded.erase(s->row.id);  // last: may free *s
    }
    t.clear_pending();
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
    for_each_kind([](auto& t) {
      for (auto& s : t.added) s->status = RecordStatus::transient;
      for (auto* s : t.changed) {
        s->dirty = 0;
        s->queued = false;
      }
      for (auto* s : t.removed) s->marked_for_delete = false;
      t.clear_pending();
    });
    commit_steps.clear();
    video_writes.clear();
    ++core->generation;
  }

  void close() {
    if (!open()) return;
    core->impl = nullptr;
    commit_steps.clear();
    video_writes.clear();
    for_each_kind([](auto& t) {
      for (auto& s : t.added) s->status = RecordStatus::transient;
      t.clear_pending();
      t.loaded.clear();
    });
    lease = Database::Lease();
  }
};

// ---- the hooks of record_state.h

template <class State>
void refresh_record(State& s) {
  UnitOfWorkImpl* impl = s.core->impl;
  if (!impl) {
    throw DetachedRecord("record " + std::to_string(s.row.id) +
                         " is detached from its closed unit of work; a field a commit "
                         "expired cannot be read");
  }
  impl->refresh(s);
}

template <class State>
void note_change(State& s, int field) {
  UnitOfWorkImpl* impl = s.core->impl;
  if (!impl) {
    throw DetachedRecord("record " + std::to_string(s.row.id) +
                         " is detached from its closed unit of work; a field set now could "
                         "never be written");
  }
  s.dirty |= field_bit(field);
  if (s.status == RecordStatus::persistent && !s.queued) {
    s.queued = true;
    impl->tracked<decltype(s.row)>().changed.push_back(&s);
  }
}

template void refresh_record<VideoState>(VideoState&);
template void refresh_record<SettingState>(SettingState&);
template void note_change<VideoState>(VideoState&, int);
template void note_change<SettingState>(SettingState&, int);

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

UnitOfWorkImpl& UnitOfWork::open_impl() {
  if (!impl_ || !impl_->open()) {
    throw UnitOfWorkClosed("the unit of work is closed; open a new one to read or change records");
  }
  return *impl_;
}

std::optional<Video> UnitOfWork::find_video(std::int64_t id) {
  UnitOfWorkImpl& u = open_impl();
  static const std::string sql = select_sql<VideoRow>(std::string("WHERE ") + kIdColumn + " = ? LIMIT 1");
  Statement& q = u.conn().cached(sql);
  q.bind(1, id);
  return u.load_one<VideoRow, Video>(q);
}

std::optional<Video> UnitOfWork::find_video_by_path(std::string_view file_path) {
  UnitOfWorkImpl& u = open_impl();
  static const std::string sql =
      select_sql<VideoRow>(std::string("WHERE ") + column_name<&VideoRow::file_path> + " = ? LIMIT 1");
  Statement& q = u.conn().cached(sql);
  q.bind(1, file_path);
  return u.load_one<VideoRow, Video>(q);
}

std::optional<Setting> UnitOfWork::find_setting(std::string_view key) {
  UnitOfWorkImpl& u = open_impl();
  static const std::string sql =
      select_sql<SettingRow>(std::string("WHERE ") + column_name<&SettingRow::key> + " = ? LIMIT 1");
  Statement& q = u.conn().cached(sql);
  q.bind(1, key);
  return u.load_one<SettingRow, Setting>(q);
}

std::vector<Video> UnitOfWork::all_videos() {
  UnitOfWorkImpl& u = open_impl();
  static const std::string sql = select_sql<VideoRow>(kByIdOrder);
  return u.load_all<VideoRow, Video>(u.conn().cached(sql));
}

std::vector<Video> UnitOfWork::videos_by_ids(const std::vector<std::int64_t>& ids) {
  UnitOfWorkImpl& u = open_impl();
  if (ids.empty()) return {};
  // One bound JSON array instead of one variable per id: no limit on the list's length.
  static const std::string sql = select_sql<VideoRow>(std::string("WHERE ") + kIdColumn + kInIdList + kByIdOrder);
  Statement& q = u.conn().cached(sql);
  q.bind(1, std::string_view(json_id_array(ids)));
  return u.load_all<VideoRow, Video>(q);
}

std::vector<Video> UnitOfWork::videos_by_marker(bool ignored) {
  UnitOfWorkImpl& u = open_impl();
  static const std::string is_marked = select_sql<VideoRow>("WHERE " + marker_condition(MarkerList::hidden) + kByIdOrder);
  static const std::string not_marked = select_sql<VideoRow>("WHERE " + marker_condition(MarkerList::shown) + kByIdOrder);
  return u.load_all<VideoRow, Video>(u.conn().cached(ignored ? is_marked : not_marked));
}

namespace {

// Hands the rows of `stmt` to `visit` a batch at a time, each batch read in a run of its own:
// the read lock is held only while a batch is read, never while `visit` waits (for a slow
// client, say), so commits of other requests and tasks go on meanwhile. The statement's
// parameters `first_param` and the next are the id to start after and the batch size; batches
// follow the id, so every row is visited once. `bind` sets the parameters before them.
template <class Bind, class Read>
void visit_in_batches(Statement& stmt, int first_param, Bind bind, Read read,
                      const std::function<void(const VideoRow&)>& visit) {
  constexpr std::int64_t kBatch = 2000;
  std::vector<VideoRow> rows;
  rows.reserve(kBatch);
  std::int64_t after = std::numeric_limits<std::int64_t>::min();
  for (;;) {
    rows.clear();
    {
      StatementUse q(stmt);
      bind(*q);
      q->bind(first_param, after);
      q->bind(first_param + 1, kBatch);
      while (q->step()) read(*q, rows.emplace_back());
    }
    for (const VideoRow& row : rows) visit(row);
    if (static_cast<std::int64_t>(rows.size()) < kBatch) return;
    after = rows.back().id;
  }
}

}  // namespace

void UnitOfWork::each_video_row_by_marker(bool ignored, const std::function<void(const VideoRow&)>& visit) {
  UnitOfWorkImpl& u = open_impl();
  static const std::string is_marked = select_sql<VideoRow>("WHERE " + marker_condition(MarkerList::hidden) + " AND " + kBatchAfterId);
  static const std::string not_marked = select_sql<VideoRow>("WHERE " + marker_condition(MarkerList::shown) + " AND " + kBatchAfterId);
  visit_in_batches(
      u.conn().cached(ignored ? is_marked : not_marked), 1, [](Statement&) {},
      [](const Statement& q, VideoRow& row) { read_row(q, row); }, visit);
}

void UnitOfWork::each_video_fields(std::initializer_list<VideoField> fields,
                                   const std::function<void(const VideoRow&)>& visit) {
  UnitOfWorkImpl& u = open_impl();
  std::uint32_t mask = 0;
  for (VideoField f : fields) mask |= field_bit(static_cast<int>(f));
  visit_in_batches(
      u.conn().cached(select_fields_sql<VideoRow>(mask, "WHERE " + kBatchAfterId)), 1,
      [](Statement&) {}, [mask](const Statement& q, VideoRow& row) { read_fields(q, row, mask); }, visit);
}

std::vector<Video> UnitOfWork::videos_with_tags_like(std::string_view text) {
  UnitOfWorkImpl& u = open_impl();
  static const std::string sql =
      select_sql<VideoRow>(std::string("WHERE ") + column_name<&VideoRow::tags> + " LIKE '%' || ? || '%'" + kByIdOrder);
  Statement& q = u.conn().cached(sql);
  q.bind(1, text);
  return u.load_all<VideoRow, Video>(q);
}

Video UnitOfWork::add_video() {
  UnitOfWorkImpl& u = open_impl();
  auto s = u.new_state<VideoRow>(RecordStatus::pending);
  u.videos.added.push_back(s);
  return Video(std::move(s));
}

Setting UnitOfWork::add_setting(std::string key, std::string value) {
  UnitOfWorkImpl& u = open_impl();
  auto s = u.new_state<SettingRow>(RecordStatus::pending);
  s->row.key = std::move(key);
  s->row.value = std::move(value);
  s->dirty = all_fields<SettingRow>();
  u.settings.added.push_back(s);
  return Setting(std::move(s));
}

void UnitOfWork::remove(const Video& v) {
  UnitOfWorkImpl& u = open_impl();
  VideoState* s = v.state();
  if (!s || s->core != u.core) {
    throw std::invalid_argument("the record does not belong to this unit of work");
  }
  if (s->status == RecordStatus::pending) {
    auto& added = u.videos.added;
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
  u.videos.removed.push_back(s);
}

void UnitOfWork::set_star_count_of(const std::vector<std::int64_t>& ids, std::int64_t star_count) {
  UnitOfWorkImpl& u = open_impl();
  if (ids.empty()) return;
  u.video_writes.push_back([list = json_id_array(ids), star_count](Connection& c) {
    static const std::string sql = std::string("UPDATE ") + RecordTraits<VideoRow>::table + " SET " +
                                   column_name<&VideoRow::star_count> + " = ? WHERE " + kIdColumn + kInIdList;
    StatementUse q(c.cached(sql));
    q->bind(1, star_count);
    q->bind(2, std::string_view(list));
    q->run();
  });
}

void UnitOfWork::set_tags_of(std::vector<std::pair<std::int64_t, std::string>> texts) {
  // The texts go with the write, which holds them until the commit has run it.
  auto owned = std::make_shared<std::vector<std::pair<std::int64_t, std::string>>>(std::move(texts));
  std::vector<std::pair<std::int64_t, std::string_view>> views;
  views.reserve(owned->size());
  for (const auto& [id, text] : *owned) views.emplace_back(id, text);
  const std::size_t writes_before = open_impl().video_writes.size();
  set_tags_in_place(std::move(views));
  auto& writes = open_impl().video_writes;
  if (writes.size() == writes_before) return;
  writes.back() = [write = std::move(writes.back()), owned](Connection& c) { write(c); };
}

void UnitOfWork::set_tags_in_place(std::vector<std::pair<std::int64_t, std::string_view>> texts) {
  UnitOfWorkImpl& u = open_impl();
  if (texts.empty()) return;
  // The last text of an id wins: settled here, as the statement would take any of them.
  std::unordered_map<std::int64_t, std::size_t> last;
  last.reserve(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) last[texts[i].first] = i;
  std::vector<std::pair<std::int64_t, std::string_view>> kept;
  kept.reserve(last.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (last[texts[i].first] == i) kept.push_back(texts[i]);
  }
  // One prepared UPDATE bound per text inside the commit: a bound text is stored whole,
  // U+0000 included, where a text taken out of a JSON document would end at its first NUL.
  // Bound where it lies: SQLite builds the row from it, and a copy of its own would be one
  // more text of up to the whole body's size held at once.
  u.video_writes.push_back([kept = std::move(kept)](Connection& c) {
    static const std::string sql = std::string("UPDATE ") + RecordTraits<VideoRow>::table + " SET " +
                                   column_name<&VideoRow::tags> + " = ? WHERE " + kIdColumn + " = ?";
    Statement& update = c.cached(sql);
    for (const auto& [id, text] : kept) {
      StatementUse q(update);
      q->bind_in_place(1, text);
      q->bind(2, id);
      q->run();
    }
  });
}

void UnitOfWork::set_fields_of(std::vector<FieldEdit> edits) {
  UnitOfWorkImpl& u = open_impl();
  if (edits.empty()) return;
  u.video_writes.push_back([edits = std::move(edits)](Connection& c) {
    static const std::string sql = [] {
      const std::string tags = column_name<&VideoRow::tags>, stars = column_name<&VideoRow::star_count>;
      return std::string("UPDATE ") + RecordTraits<VideoRow>::table + " SET " + tags + " = CASE WHEN ?1 THEN ?2 ELSE " +
             tags + " END, " + stars + " = CASE WHEN ?3 THEN ?4 ELSE " + stars + " END WHERE " + kIdColumn + " = ?5";
    }();
    Statement& update = c.cached(sql);
    for (const FieldEdit& e : edits) {
      StatementUse q(update);
      q->bind(1, std::int64_t{e.sets_tags});
      if (e.tags) q->bind(2, *e.tags); else q->bind_null(2);
      q->bind(3, std::int64_t{e.sets_star_count});
      if (e.star_count) q->bind(4, *e.star_count); else q->bind_null(4);
      q->bind(5, e.id);
      q->run();
    }
  });
}

void UnitOfWork::commit() { open_impl().commit(); }

void UnitOfWork::close() {
  if (impl_) impl_->close();
}

Connection& UnitOfWork::connection() { return open_impl().conn(); }

void UnitOfWork::add_commit_step(std::function<void(Connection&)> step) {
  open_impl().commit_steps.push_back(std::move(step));
}

}  // namespace kestrava
