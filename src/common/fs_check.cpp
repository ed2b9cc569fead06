// The existence test every part uses for paths it did not make itself.
#include "common/fs_check.h"

#include <filesystem>
#include <system_error>

#include "common/path_text.h"

namespace kestrava {

bool path_exists(const std::string& path) {
  // A NUL would cut the name short at the system call and test a different path.
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  try {
    std::error_code ec;
    return std::filesystem::exists(path_from_utf8(path), ec) && !ec;
  } catch (...) {
    return false;  // a name that cannot be converted cannot name an entry
  }
}

}  // namespace kestrava
