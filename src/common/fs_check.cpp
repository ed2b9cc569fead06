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

Presence path_presence(const std::string& path) {
  // An empty text or one with a NUL names no entry at all.
  if (path.empty() || path.find('\0') != std::string::npos) return Presence::absent;
  try {
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(path_from_utf8(path), ec);
    if (st.type() == std::filesystem::file_type::not_found) return Presence::absent;
    if (ec || st.type() == std::filesystem::file_type::none) return Presence::unknown;
    return Presence::present;
  } catch (...) {
    return Presence::unknown;
  }
}

}  // namespace kestrava
