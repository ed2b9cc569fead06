// A table of Kestrava's own beside `videos`, described once: its name, its columns with their
// declared types, its key, how its rows meet their video, and its further indexes. From the
// description one helper makes the CREATE text, writes rows (insert or replace, delete) as
// commit steps of a unit of work, so that they land in the commit of the records they belong
// to, and reads rows through the unit's connection, joined to their videos where asked.
// Internal to store/: each table's own header offers its typed functions and its
// declaration, which store/side_tables.cpp lists for the creation at start.
//
// A table keyed by video id, described in its .cpp:
//
//   struct Failure { std::int64_t video_id = 0; std::optional<double> file_size;
//                    std::optional<std::string> reason; };
//   const SideTable<Failure>& failures() {
//     static const SideTable<Failure> t({
//         .name = "open_failures",
//         .columns = {side_column<&Failure::video_id>("video_id", kNotNull),
//                     mirror_column<&Failure::file_size, &VideoRow::file_size>(),
//                     side_column<&Failure::reason>("reason")},
//         .key = KeyDeclared::after_columns,
//         .join = by_video_id("video_id")});
//     return t;
//   }
//   void note_failure(UnitOfWork& uow, Failure f) { failures().save(uow, std::move(f)); }
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "store/record_traits.h"
#include "store/row_codec.h"
#include "store/sqlite.h"
#include "store/unit_of_work.h"

namespace kestrava {

// Where the key is declared: "k T NOT NULL, ..., PRIMARY KEY (k)" or "k T NOT NULL PRIMARY KEY, ...".
enum class KeyDeclared { after_columns, with_column };

inline constexpr bool kNotNull = true;

template <class Row>
struct SideColumn {
  const char* name;
  Storage storage;
  bool not_null = false;
  void (*bind)(Statement&, int param, const Row&) = nullptr;
  void (*read)(const Statement&, int column, Row&) = nullptr;
  // Read through the join only: a NULL or 0 stored here gives way to this column of the video
  // (a NULL or 0 there too reads as NULL).
  const char* video_fallback = nullptr;
};

// How a row meets its video: its column `column` holds the video's column `video_column`.
// Left empty for a table whose rows belong to no video; such a table offers no joined reads.
struct VideoJoin {
  const char* column = nullptr;
  const char* video_column = nullptr;
};

inline VideoJoin by_video_id(const char* column) { return {column, kIdColumn}; }

template <class Row>
struct SideTableShape {
  const char* name;
  std::vector<SideColumn<Row>> columns;  // in the table's order; the first is the key
  KeyDeclared key = KeyDeclared::after_columns;
  VideoJoin join{};
  const char* indexes = "";  // further CREATE INDEX statements, each ending in ';'
};

// ---- columns

namespace side_detail {

template <class M>
struct MemberOf;
template <class R, class T>
struct MemberOf<T R::*> {
  using Row = R;
  using Value = T;
};

template <class T>
struct Unwrapped {
  using type = T;
};
template <class T>
struct Unwrapped<std::optional<T>> {
  using type = T;
};

// The side tables keep the values they were given: plain values and optionals of the column
// types of row_codec.h, and text in a DATETIME column as the stored form it already is.
inline void bind_side(Statement& s, int i, const std::string& v) { s.bind(i, std::string_view(v)); }
inline void bind_side(Statement& s, int i, std::int64_t v) { s.bind(i, v); }
template <class T>
void bind_side(Statement& s, int i, const std::optional<T>& v) {
  bind_value(s, i, v);
}

inline void read_side(const Statement& q, int c, std::string& out) { out = std::string(q.column_text(c)); }
inline void read_side(const Statement& q, int c, std::int64_t& out) { out = q.column_int64(c); }
template <class T>
void read_side(const Statement& q, int c, std::optional<T>& out) {
  read_value(q, c, out);
}

}  // namespace side_detail

template <auto Member>
using SideRowOf = typename side_detail::MemberOf<decltype(Member)>::Row;

// A column held by `Member`, declared as `storage`.
template <auto Member>
SideColumn<SideRowOf<Member>> side_column(const char* name, Storage storage, bool not_null = false) {
  using Row = SideRowOf<Member>;
  return {name, storage, not_null,
          [](Statement& s, int i, const Row& r) { side_detail::bind_side(s, i, r.*Member); },
          [](const Statement& q, int c, Row& r) { side_detail::read_side(q, c, r.*Member); }};
}

// A column held by `Member`, declared by the member's type (text VARCHAR, integer INTEGER, ...).
template <auto Member>
SideColumn<SideRowOf<Member>> side_column(const char* name, bool not_null = false) {
  using Value = typename side_detail::Unwrapped<typename side_detail::MemberOf<decltype(Member)>::Value>::type;
  return side_column<Member>(name, storage_of<Value>(), not_null);
}

// A column that keeps what a column of `videos` held: named and declared as that one.
template <auto Member, auto VideoMember>
SideColumn<SideRowOf<Member>> mirror_column(bool not_null = false) {
  return side_column<Member>(column_name<VideoMember>, storage_of_column(VideoMember), not_null);
}

// `column`, read through the join with the video's `VideoMember` column where it holds NULL or 0.
template <auto VideoMember, class Row>
SideColumn<Row> with_video_fallback(SideColumn<Row> column) {
  column.video_fallback = column_name<VideoMember>;
  return column;
}

// ---- the table

// What start-up needs of every side table, whatever its rows: its name and its creation.
class DeclaredTable {
 public:
  virtual ~DeclaredTable() = default;
  virtual const char* name() const = 0;
  // Creates the table and its indexes when no table of its name exists.
  virtual void create(Connection& conn) const = 0;
};

template <class Row>
class SideTable final : public DeclaredTable {
 public:
  explicit SideTable(SideTableShape<Row> shape) : shape_(std::move(shape)) {
    const auto& cols = shape_.columns;
    const std::string key = cols.front().name;
    std::string decl, names, marks, own, joined;
    for (std::size_t i = 0; i < cols.size(); ++i) {
      const SideColumn<Row>& c = cols[i];
      const std::string sep = i ? ", " : "";
      decl += sep + c.name + " " + declared_type(c.storage) + (c.not_null ? " NOT NULL" : "");
      if (i == 0 && shape_.key == KeyDeclared::with_column) decl += " PRIMARY KEY";
      names += sep + c.name;
      marks += sep + "?";
      own += sep + "t." + c.name;
      joined += sep + (c.video_fallback ? std::string("COALESCE(NULLIF(t.") + c.name + ", 0), NULLIF(v." +
                                              c.video_fallback + ", 0))"
                                        : "t." + std::string(c.name));
    }
    if (shape_.key == KeyDeclared::after_columns) decl += ", PRIMARY KEY (" + key + ")";
    const std::string table = shape_.name;
    create_ = "CREATE TABLE " + table + " (" + decl + ");" + shape_.indexes;
    save_ = "INSERT OR REPLACE INTO " + table + " (" + names + ") VALUES (" + marks + ")";
    erase_ = "DELETE FROM " + table + " WHERE " + key + " = ?";
    clear_ = "DELETE FROM " + table;
    select_ = "SELECT " + own + " FROM " + table + " t ";
    order_ = " ORDER BY t." + key;
    if (!shape_.join.column) return;
    const std::string join = std::string(" JOIN ") + RecordTraits<VideoRow>::table + " v ON v." +
                             shape_.join.video_column + " = t." + shape_.join.column;
    erase_orphans_ = "DELETE FROM " + table + " WHERE " + shape_.join.column + " NOT IN (SELECT " +
                     shape_.join.video_column + " FROM " + RecordTraits<VideoRow>::table + ")";
    select_joined_ = "SELECT " + joined + " FROM " + table + " t" + join + " ";
    without_row_ = std::string("SELECT v.") + kIdColumn + " FROM " + RecordTraits<VideoRow>::table + " v LEFT JOIN " +
                   table + " t ON t." + shape_.join.column + " = v." + shape_.join.video_column + " WHERE t." + key +
                   " IS NULL";
  }

  const char* name() const override { return shape_.name; }
  const SideTableShape<Row>& shape() const { return shape_; }
  // The column of that name; throws std::out_of_range when there is none.
  const SideColumn<Row>& column(std::string_view name) const {
    for (const SideColumn<Row>& c : shape_.columns)
      if (name == c.name) return c;
    throw std::out_of_range("no column " + std::string(name) + " in " + shape_.name);
  }
  void create(Connection& conn) const override {
    if (!conn.table_exists(shape_.name)) conn.exec(create_.c_str());
  }

  // Stores the rows, each replacing the row of its key, at the next commit of `uow`.
  void save(UnitOfWork& uow, Row row) const {
    uow.add_commit_step([this, row = std::move(row)](Connection& c) { write(c, row); });
  }
  void save(UnitOfWork& uow, std::vector<Row> rows) const {
    if (rows.empty()) return;
    uow.add_commit_step([this, rows = std::move(rows)](Connection& c) {
      for (const Row& row : rows) write(c, row);
    });
  }

  // Deletes the row of `key` at the next commit of `uow`.
  template <class Key>
  void erase(UnitOfWork& uow, Key key) const {
    uow.add_commit_step([this, key = std::move(key)](Connection& c) {
      StatementUse q(c.cached(erase_));
      side_detail::bind_side(*q, 1, key);
      q->run();
    });
  }

  // Deletes every row, at the next commit of `uow`.
  void clear(UnitOfWork& uow) const {
    uow.add_commit_step([this](Connection& c) { c.exec(clear_.c_str()); });
  }

  // Deletes the rows whose video is gone, at the next commit of `uow`.
  void erase_orphans(UnitOfWork& uow) const {
    uow.add_commit_step([this](Connection& c) { c.exec(erase_orphans_.c_str()); });
  }

  // The committed rows whose video is in the catalogue and meets `video_condition` (SQL on the
  // video's columns as v.name; empty for every video), in key order. A column with a video
  // fallback reads it.
  std::vector<Row> load_joined(UnitOfWork& uow, const std::string& video_condition = {}) const {
    return read_all(uow, select_joined_ + (video_condition.empty() ? "" : "WHERE " + video_condition) + order_,
                    nullptr);
  }

  // The committed rows that meet `condition` (SQL on the table's columns as t.name, its
  // parameters bound by `bind`), in key order, at most `limit` (0: no limit).
  std::vector<Row> select(UnitOfWork& uow, const std::string& condition,
                          const std::function<void(Statement&)>& bind, int limit = 0) const {
    return read_all(uow, select_ + "WHERE " + condition + order_ + (limit ? " LIMIT " + std::to_string(limit) : ""),
                    bind);
  }

  // The ids of the committed videos that meet `video_condition` (as for load_joined) and have
  // no row, ascending.
  std::vector<std::int64_t> videos_without_row(UnitOfWork& uow, const std::string& video_condition) const {
    StatementUse q(uow.connection().cached(without_row_ + " AND " + video_condition + " ORDER BY v." + kIdColumn));
    std::vector<std::int64_t> ids;
    while (q->step()) ids.push_back(q->column_int64(0));
    return ids;
  }

 private:
  void write(Connection& c, const Row& row) const {
    StatementUse q(c.cached(save_));
    int param = 1;
    for (const SideColumn<Row>& col : shape_.columns) col.bind(*q, param++, row);
    q->run();
  }

  std::vector<Row> read_all(UnitOfWork& uow, const std::string& sql,
                            const std::function<void(Statement&)>& bind) const {
    StatementUse q(uow.connection().cached(sql));
    if (bind) bind(*q);
    std::vector<Row> rows;
    while (q->step()) {
      Row& row = rows.emplace_back();
      int c = 0;
      for (const SideColumn<Row>& col : shape_.columns) col.read(*q, c++, row);
    }
    return rows;
  }

  SideTableShape<Row> shape_;
  std::string create_, save_, erase_, clear_, erase_orphans_, select_, select_joined_, without_row_, order_;
};

// The SQL name of a videos column as the conditions of load_joined and videos_without_row see
// it: v.name.
template <auto VideoMember>
std::string video_column() {
  return std::string("v.") + column_name<VideoMember>;
}

}  // namespace kestrava
