// Folder tree walk over std::filesystem, whose directory listing is the platform's own order.
#include "maintenance/folder_walk.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "common/path_text.h"
#include "platform/paths.h"

namespace kestrava {

namespace fs = std::filesystem;

namespace {

struct Listing {
  std::vector<std::string> files;
  std::vector<std::string> folders;  // to be entered: folders that are not links
};

// The whole listing, or nothing when any part of it fails: a folder listed only in part
// would register some of its files and not others.
std::optional<Listing> list_folder(const std::string& folder) {
  std::error_code ec;
  fs::directory_iterator it(path_from_utf8(folder), ec);
  if (ec) return std::nullopt;
  Listing listing;
  for (const fs::directory_iterator end; it != end;) {
    const fs::directory_entry& entry = *it;
    std::error_code type_ec;
    // An entry whose type cannot be read is taken as a file, like a broken link.
    const bool is_folder = entry.is_directory(type_ec) && !type_ec;
    std::string name = utf8_from_path(entry.path().filename());
    if (!is_folder) {
      listing.files.push_back(std::move(name));
    } else {
      std::error_code link_ec;
      if (!entry.is_symlink(link_ec)) listing.folders.push_back(std::move(name));
    }
    it.increment(ec);
    if (ec) return std::nullopt;
  }
  return listing;
}

}  // namespace

bool walk_folder_tree(const std::string& root, const StopAsked& stop, const FileVisitor& on_file) {
  // An explicit stack instead of recursion: a deep tree cannot exhaust the thread's stack.
  std::vector<std::string> pending{root};
  while (!pending.empty()) {
    std::string folder = std::move(pending.back());
    pending.pop_back();
    if (stop()) return false;
    std::optional<Listing> listing = list_folder(folder);
    if (!listing) continue;
    for (const std::string& name : listing->files) on_file(folder, name);
    // Pushed in reverse so that the first listed sub-folder is walked first.
    for (auto it = listing->folders.rbegin(); it != listing->folders.rend(); ++it) {
      pending.push_back(native::join(folder, *it));
    }
  }
  return true;
}

}  // namespace kestrava
