// File status on POSIX systems through stat(2), whose times are not bounded by the range
// of the standard library's file clock.
#ifndef _WIN32

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "platform/file_stat.h"

namespace kestrava {

FileStat stat_file(const std::string& path) {
  FileStat out;
  // A NUL would cut the name short at the system call and read a different entry.
  if (path.find('\0') != std::string::npos) {
    out.error = std::make_error_code(std::errc::invalid_argument).message();
    return out;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    out.error = std::generic_category().message(errno);
    return out;
  }
#ifdef __APPLE__
  const struct timespec& written = st.st_mtimespec;
#else
  const struct timespec& written = st.st_mtim;
#endif
  out.ok = true;
  out.size = static_cast<std::uint64_t>(st.st_size);
  out.mtime_seconds = static_cast<std::int64_t>(written.tv_sec);
  out.mtime_nanos = static_cast<std::int64_t>(written.tv_nsec);
  out.regular = S_ISREG(st.st_mode);
  return out;
}

}  // namespace kestrava

#endif
