// The SQLite connection and statement wrappers.
#include "store/sqlite.h"

#include <sqlite3.h>

#include <optional>
#include <stdexcept>
#include <utility>

#include "store/store_fault.h"

namespace kestrava {

namespace {

[[noreturn]] void fail(sqlite3* db) {
  throw std::runtime_error(db ? sqlite3_errmsg(db) : "out of memory");
}

// The fault the user can act on for a result code, if it is one. A write that cannot open
// its journal (SQLITE_CANTOPEN once the file is open) cannot write either.
std::optional<StoreFault::Kind> fault_kind(int rc, bool writing) {
  switch (rc & 0xff) {  // the primary code of an extended one
    case SQLITE_READONLY:
      return StoreFault::Kind::read_only;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return StoreFault::Kind::locked;
    case SQLITE_FULL:
      return StoreFault::Kind::full;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return StoreFault::Kind::corrupt;
    case SQLITE_CANTOPEN:
      if (writing) return StoreFault::Kind::read_only;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace

Statement::Statement(Connection& conn, std::string_view sql) : conn_(&conn) {
  const int rc = sqlite3_prepare_v3(conn.handle(), sql.data(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    // Preparing reads the schema, which waits for another program's lock like any read.
    conn.fail_with(rc, false, sqlite3_errmsg(conn.handle()));
  }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement::Statement(Statement&& o) noexcept : conn_(o.conn_), stmt_(o.stmt_) { o.stmt_ = nullptr; }

Statement& Statement::operator=(Statement&& o) noexcept {
  if (this != &o) {
    sqlite3_finalize(stmt_);
    conn_ = o.conn_;
    stmt_ = std::exchange(o.stmt_, nullptr);
  }
  return *this;
}

void Statement::check_bind(int rc) {
  if (rc != SQLITE_OK) fail(conn_->handle());
}

void Statement::bind_null(int i) { check_bind(sqlite3_bind_null(stmt_, i)); }
void Statement::bind(int i, std::int64_t v) { check_bind(sqlite3_bind_int64(stmt_, i, v)); }
void Statement::bind(int i, double v) { check_bind(sqlite3_bind_double(stmt_, i, v)); }
void Statement::bind(int i, std::string_view v) {
  check_bind(sqlite3_bind_text64(stmt_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void Statement::bind_in_place(int i, std::string_view v) {
  check_bind(sqlite3_bind_text64(stmt_, i, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8));
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // With prepare_v3 the step's own code carries the reason; the message is the connection's.
  std::string message = sqlite3_errmsg(conn_->handle());
  const bool writing = !sqlite3_stmt_readonly(stmt_);
  sqlite3_reset(stmt_);
  conn_->fail_with(rc, writing, message);
}

void Statement::run() {
  while (step()) {
  }
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

ValueType Statement::column_type(int c) const {
  switch (sqlite3_column_type(stmt_, c)) {
    case SQLITE_INTEGER: return ValueType::integer;
    case SQLITE_FLOAT: return ValueType::real;
    case SQLITE_TEXT: return ValueType::text;
    case SQLITE_BLOB: return ValueType::blob;
    default: return ValueType::null;
  }
}
bool Statement::is_null(int c) const { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }
std::int64_t Statement::column_int64(int c) const { return sqlite3_column_int64(stmt_, c); }
double Statement::column_double(int c) const { return sqlite3_column_double(stmt_, c); }
std::string_view Statement::column_text(int c) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
  if (!p) return {};
  return {p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, c))};
}
int Statement::column_count() const { return sqlite3_column_count(stmt_); }

Connection::Connection(const std::string& path, int busy_timeout_ms) : path_(path) {
  // NOMUTEX: a connection moves between threads but is used by one at a time (the pool
  // hands it to one unit of work), so SQLite's per-connection mutex is not needed.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw std::runtime_error(message + ": " + path);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, busy_timeout_ms);
}

Connection::~Connection() {
  cache_.clear();  // statements first: a connection closes only when none is left
  sqlite3_close_v2(db_);
}

void Connection::exec(const char* sql) {
  char* err = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string message = err ? err : sqlite3_errmsg(db_);
    sqlite3_free(err);
    fail_with(rc, true, message);
  }
}

Statement& Connection::cached(const std::string& sql) {
  auto it = cache_.find(sql);
  if (it != cache_.end()) return *it->second;
  auto stmt = std::make_unique<Statement>(*this, sql);
  return *cache_.emplace(sql, std::move(stmt)).first->second;
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
int Connection::changes() const { return sqlite3_changes(db_); }
bool Connection::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

bool Connection::table_exists(std::string_view name) {
  StatementUse q(cached("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
  q->bind(1, name);
  return q->step();
}

std::string Connection::error_message() const { return sqlite3_errmsg(db_); }

bool Connection::read_only() const { return sqlite3_db_readonly(db_, "main") == 1; }

void Connection::on_damage(std::function<void(const StoreFault&)> listener) { on_damage_ = std::move(listener); }

void Connection::fail_with(int rc, bool writing, const std::string& message) {
  const std::optional<StoreFault::Kind> kind = fault_kind(rc, writing);
  if (!kind) throw std::runtime_error(message);
  StoreFault fault(*kind, path_, message);
  if (*kind == StoreFault::Kind::corrupt && on_damage_) on_damage_(fault);
  throw fault;
}

[[noreturn]] void throw_store_failure(int rc, bool writing, const std::string& file, const std::string& message) {
  if (auto kind = fault_kind(rc, writing)) throw StoreFault(*kind, file, message);
  throw std::runtime_error(message);
}

}  // namespace kestrava
