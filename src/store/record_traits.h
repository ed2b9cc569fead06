// The column tables of the two records: for each column after id, its SQL name, the row
// member that holds it, how it is declared and stored, and what an insert takes when the
// caller left it unset. Every text that names a column of videos or settings (SQL, the
// listing's JSON keys, a request field named after a column) takes the name from here, and
// the ignored marker's rule is written here once as SQL.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "common/local_time.h"
#include "store/records.h"

namespace kestrava {

// The declared type of a column and the form its values are stored in:
// text VARCHAR; integer INTEGER; boolean BOOLEAN stored as 1/0; real FLOAT always stored
// as a double; datetime DATETIME stored as "YYYY-MM-DD HH:MM:SS.ffffff" text.
enum class Storage { text, integer, boolean, real, datetime };

// What an insert stores for a column the caller left unset. zero: "", 0, 0.0 or false by the
// column's type; commit_time: the local time of the commit.
enum class InsertDefault { null, zero, commit_time };

// The row id, column 0 of both tables (the JSON key of the listing too).
inline constexpr const char* kIdColumn = "id";

template <class Row, class T>
struct Column {
  using Value = T;
  const char* name;  // as written in SQL, quoted where it is a keyword
  std::optional<T> Row::*member;
  Storage storage;
  InsertDefault fallback;
};

template <class T>
constexpr Storage storage_of() {
  if constexpr (std::is_same_v<T, std::string>) return Storage::text;
  else if constexpr (std::is_same_v<T, bool>) return Storage::boolean;
  else if constexpr (std::is_same_v<T, std::int64_t>) return Storage::integer;
  else if constexpr (std::is_same_v<T, double>) return Storage::real;
  else {
    static_assert(std::is_same_v<T, LocalDateTime>, "a column type without a storage form");
    return Storage::datetime;
  }
}

constexpr const char* declared_type(Storage s) {
  switch (s) {
    case Storage::text: return "VARCHAR";
    case Storage::integer: return "INTEGER";
    case Storage::boolean: return "BOOLEAN";
    case Storage::real: return "FLOAT";
    case Storage::datetime: return "DATETIME";
  }
  return "";
}

// Per record: its table, the noun of its messages, the state kept for it, its indexes (part of
// the file format, as the declarations are) and its columns in the table's column order.
template <class Row>
struct RecordTraits;

template <>
struct RecordTraits<VideoRow> {
  using State = VideoState;
  static constexpr const char* table = "videos";
  static constexpr const char* noun = "Video";
  static constexpr const char* indexes =
      "CREATE INDEX ix_videos_id ON videos (id);"
      "CREATE INDEX ix_videos_filename ON videos (filename);"
      "CREATE UNIQUE INDEX ix_videos_file_path ON videos (file_path);";
  template <class T>
  using Col = Column<VideoRow, T>;
  using S = Storage;
  using D = InsertDefault;
  static constexpr auto columns = std::make_tuple(
      Col<std::string>{"filename", &VideoRow::filename, S::text, D::null},
      Col<std::string>{"file_path", &VideoRow::file_path, S::text, D::null},
      Col<bool>{"has_thumbnail", &VideoRow::has_thumbnail, S::boolean, D::zero},
      Col<std::string>{"tags", &VideoRow::tags, S::text, D::zero},
      Col<std::int64_t>{"star_count", &VideoRow::star_count, S::integer, D::zero},
      Col<std::int64_t>{"score", &VideoRow::score, S::integer, D::zero},
      Col<std::int64_t>{"play_count", &VideoRow::play_count, S::integer, D::zero},
      Col<double>{"file_size", &VideoRow::file_size, S::real, D::zero},
      Col<double>{"duration", &VideoRow::duration, S::real, D::zero},
      Col<LocalDateTime>{"added_at", &VideoRow::added_at, S::datetime, D::commit_time},
      Col<LocalDateTime>{"last_accessed", &VideoRow::last_accessed, S::datetime, D::commit_time},
      Col<LocalDateTime>{"file_mtime", &VideoRow::file_mtime, S::datetime, D::commit_time},
      Col<std::string>{"comment1", &VideoRow::comment1, S::text, D::zero},
      Col<std::string>{"comment2", &VideoRow::comment2, S::text, D::zero},
      Col<std::string>{"comment3", &VideoRow::comment3, S::text, D::zero});
};

template <>
struct RecordTraits<SettingRow> {
  using State = SettingState;
  static constexpr const char* table = "settings";
  static constexpr const char* noun = "Setting";
  static constexpr const char* indexes =
      "CREATE INDEX ix_settings_id ON settings (id);"
      "CREATE UNIQUE INDEX ix_settings_key ON settings (\"key\");";
  static constexpr auto columns = std::make_tuple(
      Column<SettingRow, std::string>{"\"key\"", &SettingRow::key, Storage::text, InsertDefault::null},
      Column<SettingRow, std::string>{"value", &SettingRow::value, Storage::text, InsertDefault::null});
};

// Calls f(field, column) for each column in order; fields are numbered from 1 (0 is id).
template <class Row, class F>
constexpr void for_each_column(F&& f) {
  std::apply([&](const auto&... col) {
    int field = 0;
    (f(++field, col), ...);
  }, RecordTraits<Row>::columns);
}

template <class Row>
inline constexpr int kColumnCount = static_cast<int>(std::tuple_size_v<decltype(RecordTraits<Row>::columns)>);

// The field number of a row member, 0 when it is not a column.
template <class Row, class T>
constexpr int field_of(std::optional<T> Row::*member) {
  int found = 0;
  for_each_column<Row>([&](int field, const auto& col) {
    if constexpr (std::is_same_v<decltype(col.member), std::optional<T> Row::*>) {
      if (col.member == member) found = field;
    }
  });
  return found;
}

// The SQL name of a row member's column, nullptr when it is not a column.
template <class Row, class T>
constexpr const char* name_of(std::optional<T> Row::*member) {
  const char* found = nullptr;
  for_each_column<Row>([&](int, const auto& col) {
    if constexpr (std::is_same_v<decltype(col.member), std::optional<T> Row::*>) {
      if (col.member == member) found = col.name;
    }
  });
  return found;
}

template <auto Member>
struct ColumnName {
  static constexpr const char* value = name_of(Member);
  static_assert(value != nullptr, "the member is not a column of its table");
};

// The SQL name of a column by its row member: column_name<&VideoRow::star_count> is "star_count".
template <auto Member>
inline constexpr const char* column_name = ColumnName<Member>::value;

// The declared storage of a column by its row member.
template <class Row, class T>
constexpr Storage storage_of_column(std::optional<T> Row::*member) {
  Storage found = Storage::text;
  for_each_column<Row>([&](int, const auto& col) {
    if constexpr (std::is_same_v<decltype(col.member), std::optional<T> Row::*>) {
      if (col.member == member) found = col.storage;
    }
  });
  return found;
}

// The ignored marker's one rule. A record is in the hidden list when its comment3 is
// "ignored" and in the shown list when comment3 holds any other text; a NULL comment3 is in
// neither (SQL's comparison with NULL is not true), and every query that picks videos by the
// marker takes its condition from here.
enum class MarkerList { shown, hidden };

// The condition of `list` as SQL, on comment3 qualified by `qualifier` ("" or an alias and a
// dot, "v."): comment3 = 'ignored' or comment3 != 'ignored'.
inline std::string marker_condition(MarkerList list, std::string_view qualifier = {}) {
  std::string sql(qualifier);
  sql += column_name<&VideoRow::comment3>;
  sql += list == MarkerList::hidden ? " = '" : " != '";
  sql += kIgnoredMarker;  // no quote in it: a plain SQL literal
  sql += '\'';
  return sql;
}
static_assert([] {
  for (const char* c = kIgnoredMarker; *c; ++c)
    if (*c == '\'') return false;
  return true;
}());

// Every column's declared storage is the one of its member's type, and the dirty bits fit.
template <class Row>
constexpr bool columns_consistent() {
  bool ok = kColumnCount<Row> < 32;
  for_each_column<Row>([&](int, const auto& col) {
    using T = typename std::decay_t<decltype(col)>::Value;
    if (col.storage != storage_of<T>()) ok = false;
    if (col.fallback == InsertDefault::commit_time && col.storage != Storage::datetime) ok = false;
  });
  return ok;
}
static_assert(columns_consistent<VideoRow>());
static_assert(columns_consistent<SettingRow>());
// The public field numbers name the same columns as the table.
static_assert(field_of(&VideoRow::filename) == static_cast<int>(VideoField::filename));
static_assert(field_of(&VideoRow::comment3) == static_cast<int>(VideoField::comment3));
static_assert(kColumnCount<VideoRow> == static_cast<int>(VideoField::comment3));

}  // namespace kestrava
