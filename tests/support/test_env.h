// A fresh workspace for one test: a temporary directory holding its own app.db and
// thumbnails/, and the context the handlers and tasks under test are given: that database,
// a fake desktop, a clock that tests may fix, and a task runner. The status record and the
// activity log are reset. The directory is made current while the workspace lives, since the
// program keeps its thumbnails and playlist in the working directory; leaving the scope
// restores the previous directory and removes the temporary one.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "support/fake_desktop.h"
#include "support/test_clock.h"
#include "tasks/context.h"

namespace kestrava::testing {

class TempWorkdir {
 public:
  TempWorkdir();
  ~TempWorkdir();
  TempWorkdir(const TempWorkdir&) = delete;
  TempWorkdir& operator=(const TempWorkdir&) = delete;
  const std::filesystem::path& path() const { return dir_; }
  std::string file(const std::string& relative) const { return (dir_ / relative).string(); }

  // Closes the database and opens app.db again (after a test changed the file behind it).
  void reopen_database();

  TestClock clock;
  FakeDesktop desktop;
  // The program's places for the test: start path "kestrava", frontend/ of the workspace (not
  // made); a test may change them before it uses the context.
  ProgramPlaces places;
  CompletionJournal completed_sets;
  TaskRunner tasks;  // after what its tasks use: joined first
  Database& db() { return *db_; }
  // The context over this workspace's database, desktop, clock, runner, journal and places.
  const Context& ctx() const { return *ctx_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path dir_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<Context> ctx_;
  TempWorkdir* outer_ = nullptr;
};

// The innermost live workspace's parts, for the shared fixtures of support/ that read and
// write the catalogue on a test's behalf. Throws std::logic_error when there is none.
TempWorkdir& workdir();
inline Database& test_db() { return workdir().db(); }
inline const Context& test_ctx() { return workdir().ctx(); }
inline TestClock& test_clock() { return workdir().clock; }

// Writes `content` to `path`, creating parent directories.
void write_file(const std::filesystem::path& path, const std::string& content);
std::string read_file(const std::filesystem::path& path);

}  // namespace kestrava::testing
