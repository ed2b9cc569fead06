// Folders that cannot be reached although something is there: a volume unmounted from its
// mount point (the empty folder stays) and a folder the program may not read. The preview
// names them with the reason, and keep_unreachable keeps every one of their records.
#include "keeping/keeping_support.h"

#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestrava::testing {
namespace {

const json* folder_entry(const json& preview, const fs::path& folder) {
  for (const json& f : preview["folders"])
    if (f["folder"] == folder.string()) return &f;
  return nullptr;
}

TEST(KeptWork, AnUnmountedVolumesEmptyMountPointIsUnreachableAndItsRecordsAreKept) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs the superuser";
  // A mount namespace of this test's own, which the server started below shares.
  if (::unshare(CLONE_NEWNS) != 0) GTEST_SKIP() << "no private mount namespace: " << std::strerror(errno);
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    GTEST_SKIP() << "mounts cannot be made private: " << std::strerror(errno);
  ServerUnderTest s;
  const fs::path m = s.scratch() / "M", w = s.scratch() / "W";
  fs::create_directories(m);
  if (::mount("tmpfs", m.c_str(), "tmpfs", 0, "size=8m") != 0)
    GTEST_SKIP() << "a tmpfs cannot be mounted: " << std::strerror(errno);
  put_file(m / "a.mp4", 60, 1'600'004'000);
  put_file(m / "sub" / "b.mp4", 61, 1'600'004'100);
  put_file(w / "gone.mp4", 62, 1'600'004'200);
  list_folders(s, {m, w});
  scan(s);
  ASSERT_EQ(s.post_json("/api/videos/" + std::to_string(video_at(s, m / "a.mp4")["id"].get<long>()) + "/tags",
                        R"({"tags":"残す"})")->status,
            200);
  ASSERT_EQ(::umount(m.c_str()), 0) << std::strerror(errno);
  fs::remove(w / "gone.mp4");
  // A scan while the volume is away finds the empty folder and keeps the device the records
  // were found on.
  EXPECT_EQ(scan(s).back(), "■ スキャン終了！ 新規追加: 0件");

  const json preview = json::parse(s.get("/api/clean-ghosts/preview")->body);
  const json* entry = folder_entry(preview, m);
  ASSERT_NE(entry, nullptr) << preview.dump();
  EXPECT_EQ((*entry)["reachable"], false);
  EXPECT_EQ((*entry)["reason"], "other_device");
  EXPECT_EQ((*entry)["missing"], 2);
  EXPECT_EQ(preview["missing"], 3);
  EXPECT_EQ(preview["unreachable"], 2);

  EXPECT_EQ(clean(s, "?keep_unreachable=true").back(), "■ 整理完了！存在しない 1 件の動画をDBから削除しました。");
  EXPECT_EQ(videos(s).size(), 2u);
  EXPECT_EQ(video_at(s, m / "a.mp4")["tags"], "残す");
}

// Restores the access of the folders a test took it from, so that its files can be removed.
struct AccessBack {
  std::vector<fs::path> folders;
  ~AccessBack() {
    for (const fs::path& f : folders) fs::permissions(f, fs::perms::owner_all);
  }
};

TEST(KeptWork, AFolderOrFileTheProgramMayNotReadIsUnreachableNeverMissing) {
  if (geteuid() == 0) {
    // The superuser reads a mode-000 folder: the server started below runs without the
    // capabilities that override access rights (the bounding set is inherited by the program).
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
      if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0)
        GTEST_SKIP() << "access rights cannot be made binding for the server: " << std::strerror(errno);
  }
  ServerUnderTest s;
  const fs::path u = s.scratch() / "U", v = s.scratch() / "V";
  put_file(u / "a.mp4", 70, 1'600'005'000);
  put_file(u / "sub" / "b.mp4", 71, 1'600'005'100);
  put_file(v / "ok.mp4", 72, 1'600'005'200);
  put_file(v / "locked" / "c.mp4", 73, 1'600'005'300);
  put_file(v / "gone.mp4", 74, 1'600'005'400);
  list_folders(s, {u, v});
  scan(s);
  ASSERT_EQ(videos(s).size(), 5u);

  AccessBack back{{u, v / "locked"}};
  for (const fs::path& f : back.folders) fs::permissions(f, fs::perms::none);
  fs::remove(v / "gone.mp4");
  const json preview = json::parse(s.get("/api/clean-ghosts/preview")->body);
  EXPECT_EQ(preview["missing"], 4);
  EXPECT_EQ(preview["unreachable"], 3);
  const json* listed_u = folder_entry(preview, u);
  const json* listed_v = folder_entry(preview, v);
  ASSERT_TRUE(listed_u && listed_v) << preview.dump();
  EXPECT_EQ(*listed_u, json::parse(R"({"folder": )" + json(u.string()).dump() +
                                   R"(, "reachable": false, "missing": 2, "reason": "unreadable", "unreadable": 2})"));
  EXPECT_EQ(*listed_v, json::parse(R"({"folder": )" + json(v.string()).dump() +
                                   R"(, "reachable": true, "missing": 2, "reason": null, "unreadable": 1})"));

  EXPECT_EQ(clean(s, "?keep_unreachable=true").back(), "■ 整理完了！存在しない 1 件の動画をDBから削除しました。");
  EXPECT_EQ(videos(s).size(), 4u);
  EXPECT_TRUE(video_at(s, v / "gone.mp4").is_null());
  EXPECT_FALSE(video_at(s, v / "locked" / "c.mp4").is_null());
}

}  // namespace
}  // namespace kestrava::testing
