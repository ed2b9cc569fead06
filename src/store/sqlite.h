// A thin RAII layer over the SQLite C API: a connection, prepared statements and the
// statement cache of a connection. Every failure throws std::runtime_error carrying
// SQLite's own message ("UNIQUE constraint failed: videos.file_path"), except the faults the
// user can act on: a file that cannot be written, a lock held by another program past the
// busy timeout, a full disk or a damaged file throw StoreFault (store/store_fault.h) naming
// the file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace kestrava {

class Connection;
struct StoreFault;

// The storage class of one value of a result row.
enum class ValueType { integer, real, text, blob, null };

class Statement {
 public:
  Statement(Connection& conn, std::string_view sql);
  ~Statement();
  Statement(Statement&& o) noexcept;
  Statement& operator=(Statement&& o) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters are numbered from 1. Text is copied by SQLite (SQLITE_TRANSIENT).
  void bind_null(int i);
  void bind(int i, std::int64_t v);
  void bind(int i, double v);
  void bind(int i, std::string_view v);
  void bind(int i, const char* v) { bind(i, std::string_view(v)); }
  // Text that SQLite reads where it lies, without a copy of its own: `v` must stay as it is
  // until the statement is reset (StatementUse resets it at its end, which clears it).
  void bind_in_place(int i, std::string_view v);

  // true: a row is ready; false: the statement has run to its end.
  bool step();
  // Runs a statement that yields no rows we need.
  void run();
  // Ready to run again with fresh bindings.
  void reset();

  // Columns are numbered from 0; column_type is the storage class of the current row's value.
  ValueType column_type(int c) const;
  bool is_null(int c) const;
  std::int64_t column_int64(int c) const;
  double column_double(int c) const;
  // Valid until the next step or reset.
  std::string_view column_text(int c) const;
  int column_count() const;

  sqlite3_stmt* handle() const { return stmt_; }

 private:
  void check_bind(int rc);
  Connection* conn_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Resets a cached statement when the scope ends, so that it never keeps a read lock open.
class StatementUse {
 public:
  explicit StatementUse(Statement& s) : s_(s) {}
  ~StatementUse() { s_.reset(); }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;
  Statement* operator->() const { return &s_; }
  Statement& operator*() const { return s_; }

 private:
  Statement& s_;
};

class Connection {
 public:
  // Opens (creating when absent) the database file at `path`, usable from any thread one
  // thread at a time, with a busy timeout of `busy_timeout_ms`.
  explicit Connection(const std::string& path, int busy_timeout_ms = 5000);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs one or more statements that return no rows.
  void exec(const char* sql);
  // The statement for `sql`, prepared once per connection and kept for reuse.
  Statement& cached(const std::string& sql);
  std::int64_t last_insert_rowid() const;
  // Rows changed by the most recent INSERT, UPDATE or DELETE.
  int changes() const;
  // True while a transaction begun with BEGIN is open.
  bool in_transaction() const;
  bool table_exists(std::string_view name);
  // SQLite's message for the latest failure on this connection.
  std::string error_message() const;
  // True when the file was opened read-only: its attributes or the medium forbid writing.
  bool read_only() const;
  // The file as given when opening.
  const std::string& path() const { return path_; }
  // Called with every damaged-file fault this connection meets, before it is thrown.
  void on_damage(std::function<void(const StoreFault&)> listener);
  // Throws the StoreFault of SQLite's result code `rc` when it is one the user can act on
  // (`writing`: the failed statement writes), else std::runtime_error with `message`.
  [[noreturn]] void fail_with(int rc, bool writing, const std::string& message);

  sqlite3* handle() const { return db_; }

 private:
  std::function<void(const StoreFault&)> on_damage_;
  std::string path_;
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, std::unique_ptr<Statement>> cache_;
};

// The same for a handle of the store's own beside the connections (a copy, a check).
[[noreturn]] void throw_store_failure(int rc, bool writing, const std::string& file, const std::string& message);

}  // namespace kestrava
