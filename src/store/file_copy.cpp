// Copying a database file under SQLite's shared lock.
#include "store/file_copy.h"

#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "common/path_text.h"
#include "store/sqlite.h"

namespace kestrava {

namespace {

constexpr int kBusyTimeoutMs = 5000;

std::string read_whole_file(const std::string& path) {
  std::ifstream in(path_from_utf8(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read " + path);
  return bytes;
}

// A connection of its own that holds a read transaction, and with it the shared lock, for as
// long as it lives.
class ReadLock {
 public:
  explicit ReadLock(const std::string& path) : path_(path) {
    if (const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr); rc != SQLITE_OK) fail(rc);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    if (const int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr); rc != SQLITE_OK) fail(rc);
    // BEGIN is deferred: the first read takes the shared lock. A damaged file is copied all
    // the same: the copy is what the user keeps of it, and what they may mend elsewhere.
    const int rc = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_NOTADB && rc != SQLITE_CORRUPT) fail(rc);
  }
  ~ReadLock() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
  }
  ReadLock(const ReadLock&) = delete;
  ReadLock& operator=(const ReadLock&) = delete;

 private:
  // A lock held by another program is told as such; any other failure with SQLite's words.
  [[noreturn]] void fail(int rc) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close_v2(db_);
    db_ = nullptr;
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) throw_store_failure(rc, false, path_, message);
    throw std::runtime_error("cannot lock " + path_ + ": " + message);
  }
  std::string path_;
  sqlite3* db_ = nullptr;
};

}  // namespace

std::string copy_database_file(const std::string& path) {
  ReadLock lock(path);
  return read_whole_file(path);
}

}  // namespace kestrava
