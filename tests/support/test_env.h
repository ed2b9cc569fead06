// A fresh working directory for one test: a temporary directory made current, holding its
// own app.db and thumbnails/, with the status record and activity log reset. Leaving the
// scope restores the previous directory and removes the temporary one.
#pragma once

#include <filesystem>
#include <string>

namespace kestrava::testing {

class TempWorkdir {
 public:
  TempWorkdir();
  ~TempWorkdir();
  TempWorkdir(const TempWorkdir&) = delete;
  TempWorkdir& operator=(const TempWorkdir&) = delete;
  const std::filesystem::path& path() const { return dir_; }
  std::string file(const std::string& relative) const { return (dir_ / relative).string(); }

 private:
  std::filesystem::path previous_;
  std::filesystem::path dir_;
};

// Writes `content` to `path`, creating parent directories.
void write_file(const std::filesystem::path& path, const std::string& content);
std::string read_file(const std::filesystem::path& path);

}  // namespace kestrava::testing
