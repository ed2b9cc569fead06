// Statements sent straight to a database file, past the unit of work: to check the stored
// forms, and to write rows the way another program would.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/sqlite.h"

namespace kestrava::testing {

using SqlRow = std::vector<std::optional<std::string>>;

inline void sql_exec(const std::string& sql, const std::string& db = "app.db") {
  Connection c(db);
  c.exec(sql.c_str());
}

// Every row of a query, each column as SQLite's text of it (nullopt for NULL).
inline std::vector<SqlRow> sql_rows(const std::string& sql, const std::string& db = "app.db") {
  Connection c(db);
  Statement q(c, sql);
  std::vector<SqlRow> rows;
  while (q.step()) {
    SqlRow row;
    for (int i = 0; i < q.column_count(); ++i) {
      if (q.is_null(i)) row.emplace_back(std::nullopt);
      else row.emplace_back(std::string(q.column_text(i)));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// The first column of the first row as text; "NULL" for NULL, "" for no row.
inline std::string sql_text(const std::string& sql, const std::string& db = "app.db") {
  auto rows = sql_rows(sql, db);
  if (rows.empty()) return "";
  return rows[0][0].value_or("NULL");
}

}  // namespace kestrava::testing
