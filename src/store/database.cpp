// The library database file, its two tables, and the pool of connections.
#include "store/database.h"

#include <utility>
#include <stdexcept>

#include "store/row_codec.h"
#include "store/sqlite.h"
#include "store/side_tables.h"
#include "store/store_fault.h"

namespace kestrava {

namespace {

// Idle connections kept for reuse; more are opened under load and closed when given back.
constexpr std::size_t kMaxIdle = 16;

void create_missing_tables(Connection& conn) {
  // A file with both tables needs no write: it opens while read-only or locked by a writer.
  if (conn.table_exists("videos") && conn.table_exists("settings")) return;
  // One write transaction, so that two programs starting on a new file cannot both create.
  conn.exec("BEGIN IMMEDIATE");
  try {
    // The declarations are part of the file format: other copies and tools read these tables.
    if (!conn.table_exists("videos")) conn.exec(create_table_sql<VideoRow>().c_str());
    if (!conn.table_exists("settings")) conn.exec(create_table_sql<SettingRow>().c_str());
    conn.exec("COMMIT");
  } catch (...) {
    if (conn.in_transaction()) conn.exec("ROLLBACK");
    throw;
  }
}

}  // namespace

Database::Database(std::string path, const Clock& clock) : path_(std::move(path)), clock_(clock) {
  auto first = open_connection();
  create_missing_tables(*first);
  create_missing_side_tables(*first);
  idle_.push_back(std::move(first));
}

Database::~Database() = default;

Database::Lease& Database::Lease::operator=(Lease&& o) noexcept {
  if (this != &o) {
    if (owner) owner->give_back(conn);
    owner = std::exchange(o.owner, nullptr);
    conn = std::exchange(o.conn, nullptr);
  }
  return *this;
}

Database::Lease::~Lease() {
  if (owner) owner->give_back(conn);
}

bool Database::writable() { return !acquire()->read_only(); }

Database::Lease Database::acquire() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!idle_.empty()) {
      Connection* c = idle_.back().release();
      idle_.pop_back();
      return Lease(this, c);
    }
  }
  return Lease(this, open_connection().release());
}

std::unique_ptr<Connection> Database::open_connection() {
  auto conn = std::make_unique<Connection>(path_);
  conn->on_damage([this](const StoreFault& fault) { health_.mark_damaged(fault.what()); });
  return conn;
}

void Database::give_back(Connection* c) {
  std::unique_ptr<Connection> conn(c);
  // A connection must never return to the pool inside a transaction.
  if (conn->in_transaction()) {
    try {
      conn->exec("ROLLBACK");
    } catch (...) {
      return;  // closed below by unique_ptr
    }
  }
  std::lock_guard<std::mutex> lock(mu_);
  if (idle_.size() >= kMaxIdle) return;
  idle_.push_back(std::move(conn));
}


}  // namespace kestrava
