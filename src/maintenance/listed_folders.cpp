// Listed folders: membership of a path and reachability.
#include "maintenance/listed_folders.h"

#include "common/fs_check.h"

namespace kestrava {

// Decides by text alone whether a path lies below a listed folder, and builds on that which folder
// owns it and whether an unreachable one holds it. The separator test keeps /v from claiming
// /v2/x.mp4. A path equal to the folder is not below it, and the length check also keeps the last
// index in range.
bool is_below_folder(std::string_view path, std::string_view folder, bool windows_rules) {
  if (folder.empty() || path.size() <= folder.size() || !path.starts_with(folder)) return false;
  const auto separator = [&](char c) { return c == '/' || (windows_rules && c == '\\'); };
  if (separator(folder.back())) return true;
  if (windows_rules && folder.size() == 2 && folder[1] == ':') return true;
  return separator(path[folder.size()]);
}

bool is_below_folder(std::string_view path, std::string_view folder) {
#ifdef _WIN32
  return is_below_folder(path, folder, true);
#else
  return is_below_folder(path, folder, false);
#endif
}

std::vector<ListedFolder> listed_folders_now(const std::vector<std::string>& folders) {
  std::vector<ListedFolder> out;
  out.reserve(folders.size());
  for (const std::string& f : folders) out.push_back({f, path_exists(f)});
  return out;
}

std::optional<std::size_t> owning_folder(std::string_view path, const std::vector<ListedFolder>& folders) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (!is_below_folder(path, folders[i].folder)) continue;
    // Strictly longer, so of two identical folder texts the first keeps the record.
    if (!best || folders[i].folder.size() > folders[*best].folder.size()) best = i;
  }
  return best;
}

bool under_unreachable_folder(std::string_view path, const std::vector<ListedFolder>& folders) {
  for (const ListedFolder& f : folders) {
    // Not only the owning folder counts: one unreachable folder above the path is enough, even
    // when a longer listed folder is reachable.
    if (!f.reachable && is_below_folder(path, f.folder)) return true;
  }
  return false;
}

}  // namespace kestrava
