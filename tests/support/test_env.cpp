// A fresh workspace per test.
#include "support/test_env.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "store/database.h"
#include "tasks/activity_log.h"
#include "tasks/task_status.h"

namespace kestrava::testing {

namespace {
// Gives each test a private place on disk: the process moves into a new temporary directory,
// app.db is opened there, and the process-wide status and log are emptied. Live workspaces form a
// stack, each keeping the previous top in outer_, while innermost is the one workdir() returns.
// The current directory and this pointer are shared by the whole process, so workspaces must end
// in reverse order of creation.
TempWorkdir* innermost = nullptr;
}

TempWorkdir::TempWorkdir() : previous_(std::filesystem::current_path()) {
  places.start_path = "kestrava";
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = std::filesystem::temp_directory_path() / ("kestrava-test-" + std::to_string(rd()));
    if (std::filesystem::create_directory(candidate)) {
      dir_ = candidate;
      break;
    }
  }
  if (dir_.empty()) throw std::runtime_error("cannot make a temporary directory");
  std::filesystem::current_path(dir_);
  std::filesystem::create_directory(dir_ / "thumbnails");
  places.frontend_dir = (dir_ / "frontend").string();
  reopen_database();
  global_status().reset();
  app_logs().clear();
  outer_ = innermost;
  innermost = this;
}

TempWorkdir::~TempWorkdir() {
  innermost = outer_;
  // Jobs may still use the context and database, so they finish first.
  tasks.wait_idle();
  ctx_.reset();
  db_.reset();
  // The error_code overloads keep a failed cleanup from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
  std::filesystem::remove_all(dir_, ec);
}

void TempWorkdir::reopen_database() {
  ctx_.reset();
  db_.reset();
  db_ = std::make_unique<Database>((dir_ / "app.db").string(), clock);
  ctx_ = std::make_unique<Context>(Context{*db_, desktop, clock, tasks, completed_sets, places});
}

TempWorkdir& workdir() {
  if (!innermost) throw std::logic_error("no test workspace is open");
  return *innermost;
}

void write_file(const std::filesystem::path& path, const std::string& content) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace kestrava::testing
