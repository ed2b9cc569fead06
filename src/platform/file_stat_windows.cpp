// File status on Windows through std::filesystem, whose file clock there counts 100 ns
// ticks from 1601 and so covers every time the system can store.
#ifdef _WIN32

#include <chrono>
#include <filesystem>
#include <ratio>
#include <system_error>

#include "common/path_text.h"
#include "platform/file_stat.h"

namespace kestrava {

FileStat stat_file(const std::string& path) {
  namespace fs = std::filesystem;
  FileStat out;
  const fs::path p = path_from_utf8(path);
  std::error_code ec;
  // A folder has no size of its own here; the system reports 0 for it.
  const std::uintmax_t size = fs::is_directory(p, ec) ? 0 : fs::file_size(p, ec);
  if (ec) {
    out.error = ec.message();
    return out;
  }
  const fs::file_time_type written = fs::last_write_time(p, ec);
  if (ec) {
    out.error = ec.message();
    return out;
  }
  // Kept in the clock's own 100 ns ticks: nanoseconds in 64 bits end in the year 2262.
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
  const std::int64_t ticks =
      std::chrono::duration_cast<Ticks>(std::chrono::file_clock::to_sys(written).time_since_epoch()).count();
  std::int64_t seconds = ticks / 10'000'000;
  std::int64_t rest = ticks % 10'000'000;
  if (rest < 0) {
    seconds -= 1;
    rest += 10'000'000;
  }
  const std::int64_t nanos = rest * 100;
  out.ok = true;
  out.size = size;
  out.mtime_seconds = seconds;
  out.mtime_nanos = nanos;
  out.regular = fs::is_regular_file(p, ec) && !ec;
  return out;
}

}  // namespace kestrava

#endif
