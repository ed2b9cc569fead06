// Which drives get change notices and which a periodic look instead, as pure rules over what
// the system says of a mount (testable on any platform).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/folder_watch.h"

namespace kestrava {

// The kind of a Linux mount by its file system type and whether its block device is
// removable: nfs/nfs4, cifs, smb3, smbfs, sshfs, 9p, ceph, glusterfs, afs and user-space
// file systems ("fuse", "fuse.sshfs", ...) are network; "fuseblk" (a local disk through
// FUSE, as NTFS drives are mounted) is taken by its device like any disk.
DriveKind kind_of_mount(std::string_view fs_type, bool removable_device);

struct MountEntry {
  std::string mount_point;
  std::string fs_type;
  std::string source;  // the device, "/dev/sdb1", or the share, "server:/export"
};

// The mount that holds `path` (an absolute path without links, as realpath gives it) among
// the lines of /proc/self/mountinfo: the last one with the longest mount point that is
// `path` or a folder above it. Octal escapes ("\040" for a space) are read. nullopt when no
// line fits.
std::optional<MountEntry> mount_holding(std::string_view path, std::string_view mountinfo);

}  // namespace kestrava
