// GET /api/backup-db: the database file as a download, copied under a read lock so that a
// commit can never land halfway through the copy.
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "common/fs_check.h"
#include "common/local_time.h"
#include "exchange/exchange_routes.h"
#include "platform/path_text.h"

namespace kestrava {

namespace {

constexpr const char* kDatabaseFile = "app.db";
constexpr int kBusyTimeoutMs = 5000;

std::string read_whole_file(const char* path) {
  std::ifstream in(path_from_utf8(path), std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot read ") + path);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error(std::string("cannot read ") + path);
  return bytes;
}

// A connection of its own that holds a read transaction, and with it SQLite's shared lock,
// for as long as it lives: writers may prepare a commit but cannot write the file meanwhile.
class ReadLock {
 public:
  explicit ReadLock(const char* path) {
    if (sqlite3_open_v2(path, &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) fail();
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) fail();
    // BEGIN is deferred: the first read takes the shared lock.
    const int rc = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    // A file that is no database is sent as it is: SQLite never writes into it.
    if (rc != SQLITE_OK && rc != SQLITE_NOTADB) fail();
  }
  ~ReadLock() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
  }
  ReadLock(const ReadLock&) = delete;
  ReadLock& operator=(const ReadLock&) = delete;

 private:
  [[noreturn]] void fail() {
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot lock " + std::string(kDatabaseFile) + ": " + message);
  }
  sqlite3* db_ = nullptr;
};

}  // namespace

Reply backup_db(const Context& ctx) {
  const std::string stamp = format_stamp(ctx.clock.now());
  if (!path_exists(kDatabaseFile)) return error_reply("DBファイルが見つかりません。");
  std::string bytes;
  {
    ReadLock lock(kDatabaseFile);
    bytes = read_whole_file(kDatabaseFile);
  }
  return BytesReply{std::move(bytes), "application/octet-stream",
                    {{"Content-Disposition", "attachment; filename=\"Kestrava_backup_" + stamp + ".db\""}}};
}

}  // namespace kestrava
