// The existence test every part uses for paths it did not make itself.
#include "common/fs_check.h"

#include <filesystem>
#include <system_error>

namespace kestrava {

bool path_exists(const std::string& path) {
  // A NUL would cut the name short at the system call and test a different path.
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  try {
    std::error_code ec;
#ifdef _WIN32
    const std::filesystem::path p(std::u8string(path.begin(), path.end()));
#else
    const std::filesystem::path p(path);
#endif
    return std::filesystem::exists(p, ec) && !ec;
  } catch (...) {
    return false;  // a name that cannot be converted cannot name an entry
  }
}

}  // namespace kestrava
