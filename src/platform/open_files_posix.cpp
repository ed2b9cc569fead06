// The open-files limit through getrlimit/setrlimit.
#ifndef _WIN32

#include "platform/open_files.h"

#include <sys/resource.h>

namespace kestrava {

std::size_t raise_open_file_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  if (limit.rlim_cur < limit.rlim_max) {
    // Raised in a copy, so that `limit` still holds the value in force when setrlimit refuses.
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  // No limit is reported as 1048576, a finite number callers can calculate with.
  if (limit.rlim_cur == RLIM_INFINITY) return 1u << 20;
  return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace kestrava

#endif
