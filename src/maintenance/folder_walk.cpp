// Folder tree walk over the platform's folder listing, in its own order.
#include "maintenance/folder_walk.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "common/path_text.h"
#include "platform/error_reason.h"
#include "platform/folder_listing.h"
#include "platform/paths.h"

namespace kestrava {

namespace fs = std::filesystem;

namespace {

struct Listing {
  std::vector<std::string> files;
  std::vector<std::string> folders;  // to be entered: folders that are not links
};

// The whole listing, or nothing when any part of it fails (`ec` then says why): a folder
// listed only in part would register some of its files and not others.
std::optional<Listing> list_walk_folder(const std::string& folder, std::error_code& ec) {
  std::vector<FolderEntry> entries = list_folder(folder, ec);
  if (ec) return std::nullopt;
  Listing listing;
  for (FolderEntry& e : entries) {
    if (!e.is_folder) {
      listing.files.push_back(std::move(e.name));
    } else if (!e.is_link) {
      listing.folders.push_back(std::move(e.name));
    }
  }
  return listing;
}

}  // namespace

bool walk_folder_tree(const std::string& root, const StopAsked& stop, const FileVisitor& on_file,
                      const UnreadableFolder& on_unreadable) {
  // An explicit stack instead of recursion: a deep tree cannot exhaust the thread's stack.
  std::vector<std::string> pending{root};
  while (!pending.empty()) {
    std::string folder = std::move(pending.back());
    pending.pop_back();
    if (stop()) return false;
    std::error_code ec;
    std::optional<Listing> listing = list_walk_folder(folder, ec);
    if (!listing) {
      // A listed path that names a plain file has no folder to read: the scan says so already.
      std::error_code type_ec;
      const bool plain_file = folder == root && fs::exists(path_from_utf8(root), type_ec) &&
                              !fs::is_directory(path_from_utf8(root), type_ec);
      if (on_unreadable && !plain_file) on_unreadable(folder, error_reason(ec));
      continue;
    }
    for (const std::string& name : listing->files) on_file(folder, name);
    // Pushed in reverse so that the first listed sub-folder is walked first.
    for (auto it = listing->folders.rbegin(); it != listing->folders.rend(); ++it) {
      pending.push_back(native::join(folder, *it));
    }
  }
  return true;
}

}  // namespace kestrava
