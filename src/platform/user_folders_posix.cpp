// The user's videos folder on POSIX systems: the XDG user-directory tool, then ~/Videos.
#ifndef _WIN32

#include "platform/user_folders.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/path_text.h"
#include "platform/child_posix.h"

namespace kestrava {

namespace {

bool is_folder(const std::string& text) {
  if (text.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_directory(path_from_utf8(text), ec);
}

// The same folder, whatever trailing separators or "." components either text carries.
bool same_folder(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(path_from_utf8(a), path_from_utf8(b), ec);
}

std::string first_line(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

std::optional<std::string> user_videos_folder() {
  const char* home_env = std::getenv("HOME");
  const std::string home = home_env != nullptr ? home_env : "";
  if (posix::on_path("xdg-user-dir")) {
    const posix::Finished f = posix::run_capturing({"xdg-user-dir", "VIDEOS"});
    const std::string named = f.error == 0 && f.exit_status == 0 ? first_line(f.out) : "";
    if (is_folder(named) && (home.empty() || !same_folder(named, home))) return named;
  }
  if (home.empty()) return std::nullopt;
  const std::string videos = home + (home.back() == '/' ? "" : "/") + "Videos";
  if (is_folder(videos)) return videos;
  return std::nullopt;
}

}  // namespace kestrava

#endif  // !_WIN32
