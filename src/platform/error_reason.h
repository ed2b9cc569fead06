// The reason a file-system call failed, in words a user reads in the activity log.
#pragma once

#include <string>
#include <system_error>

namespace kestrava {

// Japanese for the common causes (no access, not there, name too long, not a folder, a read
// error); the system's own text for any other.
std::string error_reason(const std::error_code& ec);

}  // namespace kestrava
