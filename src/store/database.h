// The library database file: opening it, creating the missing tables, and a pool of
// connections that any thread may take.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/clock.h"
#include "store/catalogue_health.h"
#include "store/catalogue_version.h"

struct sqlite3;

namespace kestrava {

class Connection;  // store/sqlite.h

class Database {
 public:
  // Opens (creating when absent) the file at `path` and creates each of the tables
  // `videos` and `settings` with their indexes when no table of that name exists. An existing
  // table is used unchanged. Throws std::runtime_error when the file cannot be opened.
  // `clock` gives the insert time of the records its units of work add: the program's one
  // clock, the context's (tasks/context.h); it must outlive the database.
  Database(std::string path, const Clock& clock);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::string& path() const { return path_; }
  // False when the file could only be opened for reading (a read-only file or medium): the
  // listing still reads, every change fails with StoreFault::Kind::read_only.
  bool writable();
  const Clock& clock() const { return clock_; }
  // The version of this catalogue while it is open here; its units of work note their commits.
  CatalogueVersion& version() { return version_; }
  // The file's damage once found (by the start-up check or any connection of the pool):
  // every unit of work then refuses to commit.
  CatalogueHealth& health() { return health_; }

  // A connection of the pool, returned to the pool when the handle is destroyed.
  // Each has a busy timeout of 5 s.
  struct Lease {
    Database* owner = nullptr;
    Connection* conn = nullptr;
    Lease() = default;
    Lease(Database* o, Connection* c) : owner(o), conn(c) {}
    Lease(Lease&& o) noexcept : owner(o.owner), conn(o.conn) { o.owner = nullptr; o.conn = nullptr; }
    Lease& operator=(Lease&& o) noexcept;
    ~Lease();
    Connection& operator*() const { return *conn; }
    Connection* operator->() const { return conn; }
  };
  Lease acquire();

 private:
  void give_back(Connection* c);
  std::unique_ptr<Connection> open_connection();
  std::string path_;
  const Clock& clock_;
  CatalogueVersion version_;
  CatalogueHealth health_;
  std::mutex mu_;
  std::vector<std::unique_ptr<Connection>> idle_;  // guarded by mu_
};

}  // namespace kestrava
