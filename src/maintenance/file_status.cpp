// File status converted to local time.
#include "maintenance/file_status.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/file_stat.h"
#include "tasks/activity_log.h"

namespace kestrava {

namespace {

// A file time in whole seconds and microseconds, rounded to the nearest microsecond (half to
// even) from the time in seconds as a double. A time set through a seconds-as-double
// interface lands a fraction of a microsecond below the microsecond it names; truncating
// would store the microsecond before it, rounding gives back the one that was set.
std::pair<std::int64_t, std::int64_t> to_nearest_microsecond(std::int64_t seconds, std::int64_t nanos) {
  const double stamp = static_cast<double>(seconds) + static_cast<double>(nanos) * 1e-9;
  double whole = 0.0;
  double micros = std::nearbyint(std::modf(stamp, &whole) * 1e6);  // to nearest, ties to even
  if (micros >= 1e6) {
    micros -= 1e6;
    whole += 1.0;
  } else if (micros < 0.0) {
    micros += 1e6;
    whole -= 1.0;
  }
  return {static_cast<std::int64_t>(whole), static_cast<std::int64_t>(micros)};
}

}  // namespace

FileStatus read_file_status(const std::string& path) {
  FileStatus st;
  const FileStat found = stat_file(path);
  if (!found.ok) {
    st.error = found.error;
    return st;
  }
  const auto [seconds, micros] = to_nearest_microsecond(found.mtime_seconds, found.mtime_nanos);
  const std::optional<LocalDateTime> local = to_local(seconds, micros * 1000);
  if (!local) {
    st.error = "timestamp out of range for the local time";
    return st;
  }
  st.ok = true;
  st.size = static_cast<double>(found.size);
  st.mtime = *local;
  return st;
}

FileStatus file_status_or_fallback(const std::string& path, const std::string& name, const Clock& clock) {
  FileStatus st = read_file_status(path);
  if (!st.ok) {
    log_msg("ファイル情報取得警告 " + name + ": " + st.error);
    st.size = 0.0;
    st.mtime = clock.now();
  }
  return st;
}

}  // namespace kestrava
