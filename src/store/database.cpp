// The library database file, its two tables, and the pool of connections.
#include "store/database.h"

#include <atomic>
#include <utility>
#include <stdexcept>

#include "store/removed_videos.h"
#include "store/sqlite.h"
#include "store/unit_of_work.h"

namespace kestrava {

namespace {

// The declarations are part of the file format: other copies and tools read these tables.
constexpr const char* kCreateVideos =
    "CREATE TABLE videos (id INTEGER NOT NULL, filename VARCHAR, file_path VARCHAR, "
    "has_thumbnail BOOLEAN, tags VARCHAR, star_count INTEGER, score INTEGER, "
    "play_count INTEGER, file_size FLOAT, duration FLOAT, added_at DATETIME, "
    "last_accessed DATETIME, file_mtime DATETIME, comment1 VARCHAR, comment2 VARCHAR, "
    "comment3 VARCHAR, PRIMARY KEY (id));"
    "CREATE INDEX ix_videos_id ON videos (id);"
    "CREATE INDEX ix_videos_filename ON videos (filename);"
    "CREATE UNIQUE INDEX ix_videos_file_path ON videos (file_path);";

constexpr const char* kCreateSettings =
    "CREATE TABLE settings (id INTEGER NOT NULL, \"key\" VARCHAR, value VARCHAR, "
    "PRIMARY KEY (id));"
    "CREATE INDEX ix_settings_id ON settings (id);"
    "CREATE UNIQUE INDEX ix_settings_key ON settings (\"key\");";

// Idle connections kept for reuse; more are opened under load and closed when given back.
constexpr std::size_t kMaxIdle = 16;

void create_missing_tables(Connection& conn) {
  // One write transaction, so that two programs starting on a new file cannot both create.
  conn.exec("BEGIN IMMEDIATE");
  try {
    if (!conn.table_exists("videos")) conn.exec(kCreateVideos);
    if (!conn.table_exists("settings")) conn.exec(kCreateSettings);
    create_removed_videos_table(conn);
    conn.exec("COMMIT");
  } catch (...) {
    if (conn.in_transaction()) conn.exec("ROLLBACK");
    throw;
  }
}

std::mutex g_mu;
std::vector<std::unique_ptr<Database>> g_databases;  // guarded by g_mu; never shrinks
std::atomic<Database*> g_current{nullptr};

}  // namespace

Database::Database(std::string path) : path_(std::move(path)) {
  auto first = std::make_unique<Connection>(path_);
  create_missing_tables(*first);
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

Database::Lease Database::acquire() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!idle_.empty()) {
      Connection* c = idle_.back().release();
      idle_.pop_back();
      return Lease(this, c);
    }
  }
  return Lease(this, new Connection(path_));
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
  if (retired_ || idle_.size() >= kMaxIdle) return;
  idle_.push_back(std::move(conn));
}

void Database::retire() {
  std::vector<std::unique_ptr<Connection>> closing;
  {
    std::lock_guard<std::mutex> lock(mu_);
    retired_ = true;
    closing.swap(idle_);
  }
}

void open_app_database(const std::string& path) {
  auto db = std::make_unique<Database>(path);
  std::lock_guard<std::mutex> lock(g_mu);
  if (Database* old = g_current.load()) old->retire();
  g_current.store(db.get());
  g_databases.push_back(std::move(db));
}

Database& app_database() {
  Database* db = g_current.load();
  if (!db) throw std::logic_error("the database has not been opened");
  return *db;
}

UnitOfWork SessionLocal() { return UnitOfWork(app_database()); }

}  // namespace kestrava
