// A fresh working directory per test.
#include "support/test_env.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "store/database.h"
#include "tasks/activity_log.h"
#include "tasks/task_status.h"

namespace kestrava::testing {

TempWorkdir::TempWorkdir() : previous_(std::filesystem::current_path()) {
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
  open_app_database("app.db");
  global_status().reset();
  app_logs().clear();
}

TempWorkdir::~TempWorkdir() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
  std::filesystem::remove_all(dir_, ec);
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
