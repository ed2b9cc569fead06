// The program's own log file: every line of its standard output and standard error, kept in
// a file that a user can read after the window is gone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/output_rules.h"

namespace kestrava {

// Appends lines to the file at `path` (UTF-8 text), turning it over before it would pass
// `limit` bytes: the full file becomes "{path}.1", replacing the one before, and a new one is
// begun, so that at most two files are kept. Writing never throws and never fails the caller:
// a line that cannot be written is dropped, and the next line tries again. Thread-safe: one
// line is written whole under the lock, so the lines of threads never interleave.
class LogFile {
 public:
  explicit LogFile(std::string path, std::uint64_t limit = kOutputLogLimit);

  // Appends `line` and the platform's line end.
  void append(std::string_view line) noexcept;

 private:
  bool open_locked();
  void turn_over_locked();

  const std::filesystem::path path_;
  const std::filesystem::path older_;
  const std::uint64_t limit_;
  std::mutex mu_;
  std::ofstream out_;       // guarded by mu_
  std::uint64_t size_ = 0;  // guarded by mu_: the bytes in the file as it was opened, plus those written
};

}  // namespace kestrava
