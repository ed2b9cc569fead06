// The one boundary between the program's text and the platform's paths. Paths are UTF-8
// text everywhere in Kestrava (the catalogue, the settings, the replies); std::filesystem's
// narrow strings are the ANSI code page on Windows, which cannot spell most names. So every
// path handed to std::filesystem or a file stream is made here from UTF-8, and every path
// read back becomes UTF-8 here: through char8_t, which is the wide (UTF-16) form on Windows
// and the bytes as they are on POSIX (a name that is no valid UTF-8 survives there).
//
// Libraries that take a narrow `const char*` are given the UTF-8 text as it is: SQLite and
// FFmpeg (so OpenCV's VideoCapture) read it as UTF-8 on Windows. OpenCV's imwrite opens
// with the ANSI code page there: it is only given our relative ASCII names
// ("thumbnails\1_1.jpg"), which open below a working directory of any name.
//
// Pure conversion, no call of the system: it lies in common/ so that every layer, common/'s
// own file-system check included, reaches it from below.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrava {

// The platform's path for UTF-8 text. On Windows, text that is no valid UTF-8 throws
// std::filesystem::filesystem_error (such text cannot name a file there).
inline std::filesystem::path path_from_utf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The UTF-8 text of a platform's path.
inline std::string utf8_from_path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace kestrava
