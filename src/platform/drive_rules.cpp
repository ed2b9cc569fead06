// The drive rules: file system types and the mount table's lines.
#include "platform/drive_rules.h"

#include <array>
#include <sstream>
#include <vector>

namespace kestrava {

namespace {

constexpr std::array<std::string_view, 12> kNetworkTypes = {"nfs",  "nfs4",   "cifs", "smb3",      "smbfs", "sshfs",
                                                           "9p",   "ceph",   "afs",  "glusterfs", "ncpfs", "fuse"};

// "\040" and its kin back to their bytes.
std::string unescaped(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view digits = field.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string_view::npos) {
        out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

bool holds(std::string_view mount_point, std::string_view path) {
  if (mount_point == "/") return path.starts_with('/');
  if (!path.starts_with(mount_point)) return false;
  return path.size() == mount_point.size() || path[mount_point.size()] == '/';
}

}  // namespace

DriveKind kind_of_mount(std::string_view fs_type, bool removable_device) {
  for (std::string_view t : kNetworkTypes)
    if (fs_type == t) return DriveKind::network;
  if (fs_type.starts_with("fuse.") || fs_type.starts_with("nfs")) return DriveKind::network;
  return removable_device ? DriveKind::removable : DriveKind::local;
}

std::optional<MountEntry> mount_holding(std::string_view path, std::string_view mountinfo) {
  std::optional<MountEntry> best;
  std::istringstream lines{std::string(mountinfo)};
  std::string line;
  while (std::getline(lines, line)) {
    // id parent major:minor root mount-point options [optional fields...] - type source super-options
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    std::size_t dash = 0;
    for (std::size_t i = 6; i < f.size(); ++i) {
      if (f[i] == "-") {
        dash = i;
        break;
      }
    }
    if (f.size() < 5 || dash == 0 || dash + 2 >= f.size()) continue;
    MountEntry entry{unescaped(f[4]), f[dash + 1], unescaped(f[dash + 2])};
    if (!holds(entry.mount_point, path)) continue;
    if (!best || entry.mount_point.size() >= best->mount_point.size()) best = std::move(entry);
  }
  return best;
}

}  // namespace kestrava
