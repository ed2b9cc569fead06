// Files served as they lie: the static mounts' path check and content types by extension.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrava {

// The regular file below `root` (UTF-8 text) that `relative` names (the request path after the mount's
// "prefix/", already percent-decoded), or nullopt when it names none or could lead outside
// `root`: empty, "." or ".." segments (so absolute paths and "//" too), backslashes, colons
// and NUL are refused outright, and the resolved path, symbolic links followed, must stay
// under the resolved root.
std::optional<std::filesystem::path> resolve_static_file(std::string_view root, std::string_view relative);

// The content type for a file name by its extension (any letter case); text types carry
// "; charset=utf-8". Unknown extensions give application/octet-stream.
std::string content_type_for(std::string_view file_name);

}  // namespace kestrava
