// UTF-8 text to and from std::filesystem paths, so that names survive on every platform
// (a plain std::string path would be read in the Windows code page there).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrava {

inline std::filesystem::path fs_path(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8_text(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace kestrava
