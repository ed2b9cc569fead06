// The online copy through sqlite3_backup_*, and the read-only checks.
#include "store/online_copy.h"

#include <sqlite3.h>

#include <optional>
#include <stdexcept>
#include <thread>

namespace kestrava {

namespace {

// One read-only or writable connection, closed at scope end.
struct Handle {
  sqlite3* db = nullptr;
  // The connection is opened without SQLite's own mutex, so one Handle must not be used from two
  // threads at once.
  Handle(const std::string& path, int flags) {
    if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      // SQLite usually hands back a connection even when opening fails. Its message is copied
      // before the close that invalidates it, and the close has to happen here because a
      // constructor that throws never gets its destructor run.
      const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
      sqlite3_close(db);
      db = nullptr;
      throw std::runtime_error(message);
    }
    sqlite3_busy_timeout(db, 5000);
  }
  ~Handle() { sqlite3_close(db); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
};

}  // namespace

void copy_database_online(const std::string& source, const std::string& target, const CopyPace& pace) {
  Handle src(source, SQLITE_OPEN_READONLY);
  Handle dst(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  sqlite3_backup* b = sqlite3_backup_init(dst.db, "main", src.db, "main");
  if (!b) throw std::runtime_error(sqlite3_errmsg(dst.db));
  const auto deadline = std::chrono::steady_clock::now() + pace.give_up;
  int rc = SQLITE_OK;
  // A write to the source by another connection restarts the copy from its first page, so
  // the finished copy is one moment of the source, never a mixture.
  while ((rc = sqlite3_backup_step(b, pace.pages_per_step)) == SQLITE_OK || rc == SQLITE_BUSY ||
         rc == SQLITE_LOCKED) {
    if (pace.stop_requested && pace.stop_requested()) {
      sqlite3_backup_finish(b);
      throw std::runtime_error("the copy was stopped");
    }
    if (std::chrono::steady_clock::now() > deadline) {
      sqlite3_backup_finish(b);
      throw std::runtime_error("the database did not rest long enough to be copied");
    }
    std::this_thread::sleep_for(pace.pause);
  }
  sqlite3_backup_finish(b);
  if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errstr(rc));
  if (sqlite3_errcode(dst.db) != SQLITE_OK && sqlite3_errcode(dst.db) != SQLITE_DONE) {
    throw std::runtime_error(sqlite3_errmsg(dst.db));
  }
}

namespace {

struct CheckResult {
  int rc = SQLITE_OK;  // SQLite's code when the check could not run to its answer
  std::string text;    // "ok", the first complaint, or the failure's message
};

CheckResult run_quick_check(const std::string& path) {
  try {
    Handle h(path, SQLITE_OPEN_READONLY);
    sqlite3_stmt* q = nullptr;
    if (const int rc = sqlite3_prepare_v2(h.db, "PRAGMA quick_check(1)", -1, &q, nullptr); rc != SQLITE_OK) {
      const std::string message = sqlite3_errmsg(h.db);
      sqlite3_finalize(q);
      return {rc, message};
    }
    CheckResult result;
    const int rc = sqlite3_step(q);
    if (rc == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(q, 0);
      result.text = t ? reinterpret_cast<const char*>(t) : "";
    } else {
      result = {rc, sqlite3_errmsg(h.db)};
    }
    sqlite3_finalize(q);
    return result;
  } catch (const std::exception& e) {
    return {SQLITE_CANTOPEN, e.what()};
  }
}

}  // namespace

std::string quick_check(const std::string& path) { return run_quick_check(path).text; }

std::optional<std::string> damage_found(const std::string& path) {
  const CheckResult result = run_quick_check(path);
  const int primary = result.rc & 0xff;
  if (primary == SQLITE_OK) {
    if (result.text == "ok") return std::nullopt;
    return result.text;
  }
  if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) return result.text;
  return std::nullopt;  // a lock or a read that failed for want of access tells nothing of the file
}

}  // namespace kestrava

namespace kestrava {

namespace {

// The open file under the connection's main database, as SQLite's own I/O sees it.
sqlite3_file* main_file(const Handle& h) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(h.db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
    throw std::runtime_error("the database file is not open");
  return file;
}

void exec(const Handle& h, const char* sql) {
  if (sqlite3_exec(h.db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(h.db));
}

constexpr int kChangeCounterAt = 24;
constexpr int kValidForAt = 92;

}  // namespace

std::optional<std::uint32_t> change_counter(const std::string& path) {
  try {
    Handle h(path, SQLITE_OPEN_READONLY);
    // Reading the schema takes the shared lock, which a writer's commit of the header waits for.
    exec(h, "BEGIN; SELECT count(*) FROM sqlite_schema;");
    unsigned char bytes[4] = {};
    sqlite3_file* file = main_file(h);
    const int rc = file->pMethods->xRead(file, bytes, 4, kChangeCounterAt);
    exec(h, "COMMIT");
    if (rc != SQLITE_OK) return std::nullopt;
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | static_cast<std::uint32_t>(bytes[3]);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void set_change_counter(const std::string& path, std::uint32_t counter) {
  Handle h(path, SQLITE_OPEN_READWRITE);
  // The write lock keeps any other connection out; nothing is changed through the pager, so
  // the commit writes nothing of its own over the two fields.
  exec(h, "BEGIN IMMEDIATE; SELECT count(*) FROM sqlite_schema;");
  const unsigned char bytes[4] = {static_cast<unsigned char>(counter >> 24), static_cast<unsigned char>(counter >> 16),
                                  static_cast<unsigned char>(counter >> 8), static_cast<unsigned char>(counter)};
  sqlite3_file* file = main_file(h);
  const bool written = file->pMethods->xWrite(file, bytes, 4, kChangeCounterAt) == SQLITE_OK &&
                       file->pMethods->xWrite(file, bytes, 4, kValidForAt) == SQLITE_OK &&
                       file->pMethods->xSync(file, SQLITE_SYNC_NORMAL) == SQLITE_OK;
  exec(h, "COMMIT");
  if (!written) throw std::runtime_error("cannot write the header of " + path);
}

// False means that both tables were read and are empty. A missing table fails in prepare and
// throws, so a file of another kind is not taken for an empty database.
bool holds_user_rows(const std::string& path) {
  Handle h(path, SQLITE_OPEN_READONLY);
  sqlite3_stmt* q = nullptr;
  const char* sql =
      "SELECT EXISTS (SELECT 1 FROM videos) OR EXISTS (SELECT 1 FROM settings)";
  if (sqlite3_prepare_v2(h.db, sql, -1, &q, nullptr) != SQLITE_OK) {
    const std::string message = sqlite3_errmsg(h.db);
    sqlite3_finalize(q);
    throw std::runtime_error(message);
  }
  const int rc = sqlite3_step(q);
  const bool rows = rc == SQLITE_ROW && sqlite3_column_int(q, 0) != 0;
  const std::string message = rc == SQLITE_ROW ? "" : sqlite3_errmsg(h.db);
  sqlite3_finalize(q);
  if (!message.empty()) throw std::runtime_error(message);
  return rows;
}

}  // namespace kestrava
