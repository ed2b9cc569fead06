// The one boundary between the program's text and the platform's paths. Paths are UTF-8
// text everywhere in Kestrava (the catalogue, the settings, the replies); std::filesystem's
// narrow strings are the ANSI code page on Windows, which cannot spell most names. So every
// path handed to std::filesystem or a file stream is made here from UTF-8, and every path
// read back becomes UTF-8 here: through char8_t, which is the wide (UTF-16) form on Windows
// and the bytes as they are on POSIX (a name that is no valid UTF-8 survives there).
//
// Libraries that take a narrow `const char*` are given the UTF-8 text as it is: SQLite and
// FFmpeg (so OpenCV's VideoCapture) read it as UTF-8 on Windows, and FFmpeg makes the extended
// form of a long path itself. OpenCV's imwrite opens
// with the ANSI code page there: it is only given our relative ASCII names
// ("thumbnails\1_1.jpg"), which open below a working directory of any name.
//
// Long paths on Windows: an absolute path of 248 UTF-16 units or more (the limit of a folder's
// path, MAX_PATH less a file name of 8.3) is given to the system in its extended form,
// "\\?\C:\..." or "\\?\UNC\server\share\...", which the wide file functions take at any length
// even where the program has no long-path manifest or the system's long-path setting is off.
// That form is taken literally, so it is made from the lexically normal path (separators "\",
// no "." or ".." left). Shorter and relative paths go as they are. The extended prefix is
// dropped again when a path is read back, so texts never carry it.
//
// Pure conversion, no call of the system: it lies in common/ so that every layer, common/'s
// own file-system check included, reaches it from below.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrava {

namespace path_text_detail {

inline constexpr std::size_t kLongPath = 248;

#ifdef _WIN32
inline std::filesystem::path extended_if_long(std::filesystem::path path) {
  const std::wstring& text = path.native();
  if (text.size() < kLongPath || text.starts_with(L"\\\\?\\") || text.starts_with(L"\\\\.\\")) return path;
  if (!path.is_absolute()) return path;
  std::wstring normal = path.lexically_normal().native();
  if (normal.starts_with(L"\\\\")) return std::filesystem::path(L"\\\\?\\UNC\\" + normal.substr(2));
  if (normal.size() >= 3 && normal[1] == L':' && normal[2] == L'\\') return std::filesystem::path(L"\\\\?\\" + normal);
  return path;
}

inline std::wstring without_extended_prefix(std::wstring text) {
  if (text.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + text.substr(8);
  if (text.starts_with(L"\\\\?\\") && text.size() >= 6 && text[5] == L':') return text.substr(4);
  return text;
}
#endif

}  // namespace path_text_detail

// The platform's path for UTF-8 text. On Windows, text that is no valid UTF-8 throws
// std::filesystem::filesystem_error (such text cannot name a file there), and a long path
// comes in its extended form (above).
inline std::filesystem::path path_from_utf8(std::string_view utf8) {
  std::filesystem::path path(std::u8string(utf8.begin(), utf8.end()));
#ifdef _WIN32
  return path_text_detail::extended_if_long(std::move(path));
#else
  return path;
#endif
}

// The UTF-8 text of a platform's path (on Windows without an extended prefix).
inline std::string utf8_from_path(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::u8string text =
      std::filesystem::path(path_text_detail::without_extended_prefix(path.native())).u8string();
#else
  const std::u8string text = path.u8string();
#endif
  return std::string(text.begin(), text.end());
}

}  // namespace kestrava
