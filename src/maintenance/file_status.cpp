// File status through std::filesystem, converted to local time.
#include "maintenance/file_status.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "maintenance/fs_text.h"
#include "tasks/activity_log.h"

namespace kestrava {

namespace fs = std::filesystem;

FileStatus read_file_status(const std::string& path) {
  FileStatus st;
  const fs::path p = fs_path(path);
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(p, ec);
  if (ec) {
    st.error = ec.message();
    return st;
  }
  const fs::file_time_type written = fs::last_write_time(p, ec);
  if (ec) {
    st.error = ec.message();
    return st;
  }
  const auto since_epoch = std::chrono::file_clock::to_sys(written).time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch);
  // Floor division, so that times before 1970 keep a fraction in [0, 1 s).
  std::int64_t seconds = ns.count() / 1'000'000'000;
  std::int64_t nanos = ns.count() % 1'000'000'000;
  if (nanos < 0) {
    seconds -= 1;
    nanos += 1'000'000'000;
  }
  const std::optional<LocalDateTime> local = to_local(seconds, nanos);
  if (!local) {
    st.error = "timestamp out of range for the local time";
    return st;
  }
  st.ok = true;
  st.size = static_cast<double>(size);
  st.mtime = *local;
  return st;
}

FileStatus file_status_or_fallback(const std::string& path, const std::string& name) {
  FileStatus st = read_file_status(path);
  if (!st.ok) {
    log_msg("ファイル情報取得警告 " + name + ": " + st.error);
    st.size = 0.0;
    st.mtime = now_local();
  }
  return st;
}

}  // namespace kestrava
