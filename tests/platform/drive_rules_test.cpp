// Which mounts are watched and which checked periodically, and the mount a path lies on.
#include "platform/drive_rules.h"

#include <gtest/gtest.h>

namespace kestrava {
namespace {

TEST(DriveRules, NetworkAndUserSpaceFileSystemsAndRemovableDevicesAreNotWatched) {
  struct Case {
    const char* type;
    bool removable;
    DriveKind kind;
  };
  const Case cases[] = {
      {"ext4", false, DriveKind::local},        {"btrfs", false, DriveKind::local},
      {"ext4", true, DriveKind::removable},     {"vfat", true, DriveKind::removable},
      {"fuseblk", false, DriveKind::local},     {"fuseblk", true, DriveKind::removable},
      {"nfs", false, DriveKind::network},       {"nfs4", false, DriveKind::network},
      {"cifs", false, DriveKind::network},      {"smb3", false, DriveKind::network},
      {"fuse.sshfs", false, DriveKind::network}, {"fuse", false, DriveKind::network},
  };
  for (const Case& c : cases) EXPECT_EQ(kind_of_mount(c.type, c.removable), c.kind) << c.type;
}

TEST(DriveRules, ThePathLiesOnTheDeepestMountAboveIt) {
  const char* mountinfo =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "40 22 0:40 / /mnt/share rw,relatime shared:5 - cifs //nas/videos rw,vers=3.0\n"
      "41 22 8:17 / /media/u/USB\\040STICK rw,nosuid - vfat /dev/sdb1 rw\n"
      "42 22 0:41 / /mnt/sharepoint rw - nfs4 server:/x rw\n"
      "garbage line\n";
  struct Case {
    const char* path;
    const char* mount_point;
    const char* type;
  };
  const Case cases[] = {
      {"/home/u/Videos", "/", "ext4"},
      {"/mnt/share", "/mnt/share", "cifs"},
      {"/mnt/share/anime/a", "/mnt/share", "cifs"},
      {"/mnt/shared", "/", "ext4"},  // a text prefix is no folder
      {"/media/u/USB STICK/v", "/media/u/USB STICK", "vfat"},
  };
  for (const Case& c : cases) {
    const std::optional<MountEntry> m = mount_holding(c.path, mountinfo);
    ASSERT_TRUE(m) << c.path;
    EXPECT_EQ(m->mount_point, c.mount_point) << c.path;
    EXPECT_EQ(m->fs_type, c.type) << c.path;
  }
  EXPECT_EQ(mount_holding("/x", "").has_value(), false);
  EXPECT_EQ(mount_holding("/media/u/USB STICK/v", mountinfo)->source, "/dev/sdb1");
}

}  // namespace
}  // namespace kestrava
