// Folder tags from path rules.
#include "maintenance/folder_tags.h"

#include <algorithm>

#include "catalogue/tag_list.h"
#include "common/utf8.h"
#include "platform/paths.h"

namespace kestrava {

PathRules native_path_rules() {
  return {
      [](std::string_view p) { return native::dirname(p); },
      [](std::string_view p, std::string_view start) { return native::relpath(p, start); },
  };
}

std::optional<std::string> folder_tag_of(std::string_view file_path,
                                         const std::vector<std::string>& folders,
                                         const PathRules& rules) {
  const auto listed = std::find_if(folders.begin(), folders.end(), [&](const std::string& f) {
    return file_path.starts_with(f);
  });
  if (listed == folders.end()) return std::nullopt;
  // Only the first matching folder counts, even when it yields no tag: a text prefix that is
  // not a parent folder (C:\Vid before C:\Videos\A) ends the search with nothing.
  std::string relative = rules.relpath(rules.dirname(file_path), *listed);
  if (relative.empty() || relative == "." || relative.starts_with("..")) return std::nullopt;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  // A tag is text the user reads and exports: folder names that are not UTF-8 show U+FFFD.
  return "フォルダ/" + valid_utf8_text(relative);
}

}  // namespace kestrava
