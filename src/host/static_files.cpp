// The static mounts' path check and the content types by extension.
#include "host/static_files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "common/path_text.h"
#include "common/text_rules.h"

namespace kestrava {
namespace {

bool is_refused_segment(std::string_view segment) { return segment.empty() || segment == "." || segment == ".."; }

// Compares whole path components, not characters: "/srv/www2/a" is not under "/srv/www". The root
// itself does not count as under it.
bool is_under(const std::filesystem::path& path, const std::filesystem::path& root) {
  auto [root_end, path_it] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return root_end == root.end() && path_it != path.end();
}

}  // namespace

std::optional<std::filesystem::path> resolve_static_file(std::string_view root, std::string_view relative) {
  // The length 3 is given because the set contains a NUL, where a view built from the bare literal
  // would end.
  if (relative.empty() || relative.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos)
    return std::nullopt;
  for (std::size_t start = 0;;) {
    const std::size_t slash = relative.find('/', start);
    // A leading, doubled or trailing slash shows up here as an empty segment: "a//b" gives "a", ""
    // and "b".
    if (is_refused_segment(relative.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start)))
      return std::nullopt;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  std::error_code ec;
  // Both sides are resolved before they are compared; otherwise a root that is itself reached
  // through a symbolic link would never be a prefix of its files. canonical also fails for a path
  // that does not exist, which ends in nullopt.
  const std::filesystem::path real_root = std::filesystem::canonical(path_from_utf8(root), ec);
  if (ec) return std::nullopt;
  const std::filesystem::path real_file = std::filesystem::canonical(real_root / path_from_utf8(relative), ec);
  // A link below the root that points elsewhere passes the text checks above and is stopped here.
  if (ec || !is_under(real_file, real_root)) return std::nullopt;
  if (!std::filesystem::is_regular_file(real_file, ec)) return std::nullopt;
  return real_file;
}

std::string content_type_for(std::string_view file_name) {
  // The array size must equal the number of rows: spare elements would have an empty extension and
  // match a name that ends in a dot.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 27> types = {{
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"txt", "text/plain; charset=utf-8"},
      {"csv", "text/csv; charset=utf-8"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"png", "image/png"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"svg", "image/svg+xml"},
      {"ico", "image/x-icon"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"m3u8", "application/vnd.apple.mpegurl"},
      {"mp4", "video/mp4"},
      {"webm", "video/webm"},
      {"wasm", "application/wasm"},
      {"xml", "application/xml"},
      {"pdf", "application/pdf"},
      {"db", "application/octet-stream"},
  }};
  const std::size_t dot = file_name.rfind('.');
  const std::size_t slash = file_name.find_last_of("/\\");
  // A dot before the last separator belongs to a directory: in "v1.2/readme" the dot is at 2 and
  // the slash at 4, so the name has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "application/octet-stream";
  // "Photo.JPG" gives "jpg", since the table's keys are lower case and compared exactly.
  const std::string ext = ascii_lower(file_name.substr(dot + 1));
  for (const auto& [known, type] : types)
    if (known == ext) return std::string(type);
  return "application/octet-stream";
}

}  // namespace kestrava
