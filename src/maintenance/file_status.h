// The size and modification time of a file, as the scan and the metadata refresh store them.
#pragma once

#include <string>

#include "common/clock.h"
#include "common/local_time.h"

namespace kestrava {

struct FileStatus {
  bool ok = false;
  double size = 0.0;      // bytes
  LocalDateTime mtime;    // local time, rounded to the nearest microsecond
  std::string error;      // the failure's text when !ok
};

// Reads the status of the file at `path`, symbolic links followed. Not ok, with the
// system's text in `error`, when the status cannot be read or the time cannot be put into
// local time.
FileStatus read_file_status(const std::string& path);

// The status for a new record: the file's, or size 0.0 and the current local time when it
// cannot be read (the time by `clock`), after logging "ファイル情報取得警告 {name}: {error}".
FileStatus file_status_or_fallback(const std::string& path, const std::string& name, const Clock& clock);

}  // namespace kestrava
