// A record's row to and from SQLite, driven by its column table (store/record_traits.h):
// the SQL texts, reading a result row, binding values, the overlay of pending values and
// the insert defaults. Internal to store/.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/local_time.h"
#include "common/saturate.h"
#include "store/record_traits.h"
#include "store/sqlite.h"
#include "store/unreadable_cells.h"

namespace kestrava {

constexpr std::uint32_t field_bit(int field) { return 1u << field; }

// ---- SQL texts

// "CREATE TABLE t (id INTEGER NOT NULL, c1 T1, ..., PRIMARY KEY (id));" and the indexes.
template <class Row>
std::string create_table_sql() {
  using Traits = RecordTraits<Row>;
  std::string sql = std::string("CREATE TABLE ") + Traits::table + " (" + kIdColumn + " INTEGER NOT NULL, ";
  for_each_column<Row>([&](int, const auto& col) {
    sql += col.name;
    sql += ' ';
    sql += declared_type(col.storage);
    sql += ", ";
  });
  sql += std::string("PRIMARY KEY (") + kIdColumn + "));";
  sql += Traits::indexes;
  return sql;
}

// "SELECT id, c1, ..., cn FROM t " — a condition follows.
template <class Row>
const std::string& select_sql() {
  static const std::string sql = [] {
    std::string s = std::string("SELECT ") + kIdColumn;
    for_each_column<Row>([&](int, const auto& col) {
      s += ", ";
      s += col.name;
    });
    return s + " FROM " + RecordTraits<Row>::table + " ";
  }();
  return sql;
}

template <class Row>
std::string select_sql(std::string_view rest) {
  return select_sql<Row>() + std::string(rest);
}

// "SELECT id, ci, ... FROM t " over the fields whose bits are set in `fields` — a condition follows.
template <class Row>
std::string select_fields_sql(std::uint32_t fields, std::string_view rest) {
  std::string s = std::string("SELECT ") + kIdColumn;
  for_each_column<Row>([&](int field, const auto& col) {
    if (!(fields & field_bit(field))) return;
    s += ", ";
    s += col.name;
  });
  return s + " FROM " + RecordTraits<Row>::table + " " + std::string(rest);
}

// "INSERT INTO t (c1, ..., cn) VALUES (?, ..., ?)"
template <class Row>
const std::string& insert_sql() {
  static const std::string sql = [] {
    std::string names, marks;
    for_each_column<Row>([&](int field, const auto& col) {
      if (field > 1) {
        names += ", ";
        marks += ", ";
      }
      names += col.name;
      marks += '?';
    });
    return std::string("INSERT INTO ") + RecordTraits<Row>::table + " (" + names + ") VALUES (" + marks + ")";
  }();
  return sql;
}

// "UPDATE t SET ci = ?, ... WHERE id = ?" over the fields whose bits are set in `dirty`.
template <class Row>
std::string update_sql(std::uint32_t dirty) {
  std::string sql = std::string("UPDATE ") + RecordTraits<Row>::table + " SET ";
  bool first = true;
  for_each_column<Row>([&](int field, const auto& col) {
    if (!(dirty & field_bit(field))) return;
    if (!first) sql += ", ";
    first = false;
    sql += col.name;
    sql += " = ?";
  });
  sql += std::string(" WHERE ") + kIdColumn + " = ?";
  return sql;
}

// ---- reading: INTEGER and REAL both accepted for numbers, NULL as nullopt. A stored value
// that does not parse as the field's kind (another program wrote it) is read as nullopt too:
// read_value then returns false, and the row's reader tells it (store/unreadable_cells.h).

// A number another program stored as text: accepted when the whole text is one number.
inline std::optional<double> number_in_text(std::string_view text) {
  std::string held(text);
  char* end = nullptr;
  const double v = std::strtod(held.c_str(), &end);
  if (held.empty() || end != held.c_str() + held.size()) return std::nullopt;
  return v;
}

// The cell's number, or nullopt when it holds none (text that is no number, a blob).
inline std::optional<double> number_of(const Statement& q, int c) {
  switch (q.column_type(c)) {
    case ValueType::integer:
    case ValueType::real:
      return q.column_double(c);
    case ValueType::text:
      return number_in_text(q.column_text(c));
    default:
      return std::nullopt;
  }
}

// The same, a value that is not finite included in what it cannot hold: the listing's JSON
// and the CSV have no form for infinity. (An integer field saturates instead.)
inline std::optional<double> finite_number_of(const Statement& q, int c) {
  const std::optional<double> v = number_of(q, c);
  if (v && !std::isfinite(*v)) return std::nullopt;
  return v;
}

inline bool read_value(const Statement& q, int c, std::optional<std::string>& out) {
  if (q.is_null(c)) {
    out.reset();
  } else {
    out.emplace(q.column_text(c));
  }
  return true;
}

inline bool read_value(const Statement& q, int c, std::optional<std::int64_t>& out) {
  switch (q.column_type(c)) {
    case ValueType::null:
      out.reset();
      return true;
    case ValueType::integer:
      out = q.column_int64(c);
      return true;
    default: {  // another program may have stored any double here, or a text
      const std::optional<double> v = number_of(q, c);
      if (v) out = truncate_to_int64(*v); else out.reset();
      return v.has_value();
    }
  }
}

inline bool read_value(const Statement& q, int c, std::optional<double>& out) {
  if (q.is_null(c)) {
    out.reset();
    return true;
  }
  out = finite_number_of(q, c);
  return out.has_value();
}

inline bool read_value(const Statement& q, int c, std::optional<bool>& out) {
  if (q.is_null(c)) {
    out.reset();
    return true;
  }
  const std::optional<double> v = finite_number_of(q, c);
  if (v) out = *v != 0.0; else out.reset();
  return v.has_value();
}

inline bool read_value(const Statement& q, int c, std::optional<LocalDateTime>& out) {
  if (q.is_null(c)) {
    out.reset();
    return true;
  }
  out = parse_db_time(q.column_text(c));
  return out.has_value();
}

// The current row of `q`, selected by select_sql<Row>(): id in column 0, field n in column n.
template <class Row>
void read_row(const Statement& q, Row& r) {
  r.id = q.column_int64(0);
  std::vector<UnreadableCell> unreadable;
  for_each_column<Row>([&](int field, const auto& col) {
    if (!read_value(q, field, r.*col.member)) unreadable.push_back({col.name, std::string(q.column_text(field))});
  });
  if (!unreadable.empty()) note_unreadable_cells(RecordTraits<Row>::table, r.id, unreadable);
}

// The current row of `q`, selected by select_fields_sql<Row>(fields, ...): id in column 0, then
// the fields of `fields` in column order; the other fields are left as they are.
template <class Row>
void read_fields(const Statement& q, Row& r, std::uint32_t fields) {
  r.id = q.column_int64(0);
  int c = 0;
  std::vector<UnreadableCell> unreadable;
  for_each_column<Row>([&](int field, const auto& col) {
    if (!(fields & field_bit(field))) return;
    ++c;
    if (!read_value(q, c, r.*col.member)) unreadable.push_back({col.name, std::string(q.column_text(c))});
  });
  if (!unreadable.empty()) note_unreadable_cells(RecordTraits<Row>::table, r.id, unreadable);
}

// ---- binding

inline void bind_value(Statement& s, int i, const std::optional<std::string>& v) {
  if (v) s.bind(i, std::string_view(*v)); else s.bind_null(i);
}
inline void bind_value(Statement& s, int i, const std::optional<std::int64_t>& v) {
  if (v) s.bind(i, *v); else s.bind_null(i);
}
inline void bind_value(Statement& s, int i, const std::optional<bool>& v) {
  if (v) s.bind(i, std::int64_t{*v ? 1 : 0}); else s.bind_null(i);
}
inline void bind_value(Statement& s, int i, const std::optional<double>& v) {
  if (v) s.bind(i, *v); else s.bind_null(i);
}
inline void bind_value(Statement& s, int i, const std::optional<LocalDateTime>& v) {
  if (v) s.bind(i, std::string_view(format_db_time(*v))); else s.bind_null(i);
}

// Binds the fields whose bits are set in `mask` to parameters 1, 2, ... in column order;
// returns the next parameter number.
template <class Row>
int bind_fields(Statement& s, const Row& r, std::uint32_t mask) {
  int param = 1;
  for_each_column<Row>([&](int field, const auto& col) {
    if (mask & field_bit(field)) bind_value(s, param++, r.*col.member);
  });
  return param;
}

template <class Row>
constexpr std::uint32_t all_fields() {
  std::uint32_t mask = 0;
  for_each_column<Row>([&](int field, const auto&) { mask |= field_bit(field); });
  return mask;
}

// ---- pending values and defaults

// Keeps the fields with pending values; takes every other field from the fresh row.
template <class Row>
void overlay_pending(Row& fresh, Row& held, std::uint32_t dirty) {
  if (dirty) {
    for_each_column<Row>([&](int field, const auto& col) {
      if (dirty & field_bit(field)) fresh.*col.member = std::move(held.*col.member);
    });
  }
  held = std::move(fresh);
}

// The insert defaults, for the fields not set since the record was added.
template <class Row>
void apply_insert_defaults(Row& r, std::uint32_t dirty, const LocalDateTime& now) {
  for_each_column<Row>([&](int field, const auto& col) {
    if (dirty & field_bit(field)) return;
    using T = typename std::decay_t<decltype(col)>::Value;
    if (col.fallback == InsertDefault::zero) {
      r.*col.member = T{};
    } else if constexpr (std::is_same_v<T, LocalDateTime>) {
      if (col.fallback == InsertDefault::commit_time) r.*col.member = now;
    }
  });
}

}  // namespace kestrava
