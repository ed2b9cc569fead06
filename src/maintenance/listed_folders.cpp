// Listed folders: membership of a path and reachability.
#include "maintenance/listed_folders.h"

#include <filesystem>

#include "common/path_text.h"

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

namespace {

using PathText = std::filesystem::path::string_type;

std::optional<PathText> folder_form(std::string_view text) {
  if (text.empty()) return std::nullopt;
  try {
    PathText t = path_from_utf8(text).lexically_normal().native();
    const auto separator = [](auto c) { return c == '/' || (std::filesystem::path::preferred_separator != '/' && c == '\\'); };
    // A trailing separator goes, unless it is the root's ("/", "C:\").
    while (t.size() > 1 && separator(t.back()) && !(t.size() == 3 && t[1] == ':')) t.pop_back();
#ifdef _WIN32
    for (auto& c : t)
      if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
#endif
    return t;
  } catch (const std::exception&) {
    return std::nullopt;  // no valid UTF-8 on Windows: it names no folder there
  }
}

}  // namespace

bool same_folder(std::string_view a, std::string_view b) {
  if (a == b) return !a.empty();
  const std::optional<PathText> fa = folder_form(a), fb = folder_form(b);
  return fa && fb && *fa == *fb;
}

ListedFolder folder_reachability(const std::string& folder, const FolderProbe& probe,
                                 std::optional<std::uint64_t> scanned_on) {
  switch (probe.state) {
    case FolderState::absent: return {folder, false, kUnreachableAbsent};
    case FolderState::unreadable: return {folder, false, kUnreachableUnreadable};
    case FolderState::listed: break;
  }
  // A folder that holds anything is what is there now, whatever device it is on (a copy
  // moved to a new drive); only an empty one can be a volume's stand-in.
  if (probe.empty && scanned_on && *scanned_on != probe.device) return {folder, false, kUnreachableOtherDevice};
  return {folder, true, {}};
}

std::vector<ListedFolder> listed_folders_now(const std::vector<std::string>& folders,
                                             const std::unordered_map<std::string, std::uint64_t>& devices) {
  std::vector<ListedFolder> out;
  out.reserve(folders.size());
  for (const std::string& f : folders) {
    const auto known = devices.find(f);
    out.push_back(folder_reachability(f, probe_folder(f),
                                      known == devices.end() ? std::nullopt : std::optional(known->second)));
  }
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
