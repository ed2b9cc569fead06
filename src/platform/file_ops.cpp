// File operations through std::filesystem, with paths built from UTF-8 (wide on Windows).
#include "platform/file_ops.h"

#include <filesystem>
#include <system_error>

#include "common/path_text.h"
#include "platform/folder_listing.h"

namespace kestrava {

namespace {

namespace fs = std::filesystem;

fs::path to_path(const std::string& utf8) { return path_from_utf8(utf8); }

}  // namespace

std::vector<std::string> list_names(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (FolderEntry& e : list_folder(dir, ec)) names.push_back(std::move(e.name));
  return names;
}

bool make_directories(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(to_path(dir), ec);
  // The answer comes from this check, not from the creation: an existing folder gives true, a
  // plain file of that name false.
  return fs::is_directory(to_path(dir), ec);
}

std::string rename_file(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(to_path(from), to_path(to), ec);
  return ec ? ec.message() : std::string();
}

bool remove_file(const std::string& path) {
  std::error_code ec;
  fs::remove(to_path(path), ec);
  // Judged by what is left at the path, so a file that was already absent counts as removed.
  return !fs::exists(to_path(path), ec);
}

}  // namespace kestrava
