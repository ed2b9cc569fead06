// The status of a file as the system keeps it: size and last modification time.
#pragma once

#include <cstdint>
#include <string>

namespace kestrava {

struct FileStat {
  bool ok = false;
  std::uint64_t size = 0;        // bytes, whatever kind of entry it is
  std::int64_t mtime_seconds = 0;  // since the epoch, UTC
  std::int64_t mtime_nanos = 0;    // [0, 1e9)
  bool regular = false;            // a regular file: no folder, FIFO, socket or device
  std::string error;             // the system's text when !ok
};

// Reads the status of the entry at the UTF-8 `path`, symbolic links followed. Times over
// the whole range the system can store are reported, far past or future ones included.
FileStat stat_file(const std::string& path);

}  // namespace kestrava
