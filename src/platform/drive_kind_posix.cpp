// The drive of a folder on Linux: its mount in /proc/self/mountinfo, and for a block device
// the removable flag sysfs gives it.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "common/path_text.h"
#include "platform/drive_rules.h"
#include "platform/folder_watch.h"

namespace kestrava {

namespace fs = std::filesystem;

namespace {

std::string read_small_file(const std::string& path) {
  std::ifstream in(path_from_utf8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sysfs flag of the disk a device node ("/dev/sdb1") belongs to; a partition asks its disk.
bool removable_device(const std::string& source) {
  if (!source.starts_with("/dev/")) return false;
  std::error_code ec;
  const fs::path node = fs::canonical(path_from_utf8(source), ec);
  if (ec) return false;
  fs::path block = fs::canonical(path_from_utf8("/sys/class/block") / node.filename(), ec);
  if (ec) return false;
  if (fs::exists(block / "partition", ec)) block = block.parent_path();
  return read_small_file(utf8_from_path(block / "removable")).starts_with('1');
}

}  // namespace

DriveInfo drive_of_folder(const std::string& folder) {
  std::error_code ec;
  const fs::path real = fs::canonical(path_from_utf8(folder), ec);
  if (ec) return {};
  const std::optional<MountEntry> mount = mount_holding(utf8_from_path(real), read_small_file("/proc/self/mountinfo"));
  if (!mount) return {};
  const DriveKind kind = kind_of_mount(mount->fs_type, removable_device(mount->source));
  return {kind, mount->fs_type};
}

}  // namespace kestrava
