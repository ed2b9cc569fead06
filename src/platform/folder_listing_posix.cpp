// Folder listing through std::filesystem, whose order is the system's readdir order.
#ifndef _WIN32

#include <filesystem>

#include "common/path_text.h"
#include "platform/folder_listing.h"

namespace kestrava {

namespace fs = std::filesystem;

std::vector<FolderEntry> list_folder(const std::string& folder, std::error_code& ec) {
  std::vector<FolderEntry> entries;
  fs::directory_iterator it(path_from_utf8(folder), ec);
  if (ec) return {};
  for (const fs::directory_iterator end; it != end;) {
    const fs::directory_entry& entry = *it;
    std::error_code type_ec, link_ec;
    FolderEntry e;
    e.name = utf8_from_path(entry.path().filename());
    e.is_folder = entry.is_directory(type_ec) && !type_ec;
    e.is_link = entry.is_symlink(link_ec) && !link_ec;
    entries.push_back(std::move(e));
    it.increment(ec);
    if (ec) return {};
  }
  return entries;
}

}  // namespace kestrava

#endif  // !_WIN32
