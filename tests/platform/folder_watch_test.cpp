// The system's folder watcher (inotify here): changes anywhere in a tree, sub-folders made
// later, and a tree that cannot be watched or goes away told in words.
#include "platform/folder_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace kestrava {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool has_change(const std::vector<TreeChange>& changes, const std::string& root, const std::string& path) {
  return std::any_of(changes.begin(), changes.end(),
                     [&](const TreeChange& c) { return c.root == root && c.path == path; });
}

void touch(const fs::path& p) { std::ofstream(p) << "x"; }

TEST(FolderWatch, ChangesAnywhereInTheTreeComeWithTheirRootAndNewSubFoldersAreWatched) {
  testing::TempWorkdir wd;
  const std::string root = (wd.path() / "v").string();
  fs::create_directories(wd.path() / "v" / "old");
  auto watch = open_folder_watch();
  ASSERT_EQ(watch->add_tree(root), std::nullopt);

  touch(wd.path() / "v" / "old" / "a.mp4");
  EXPECT_TRUE(has_change(watch->wait(10s), root, root + "/old/a.mp4"));

  fs::create_directory(wd.path() / "v" / "new");
  EXPECT_TRUE(has_change(watch->wait(10s), root, root + "/new"));
  touch(wd.path() / "v" / "new" / "b.mp4");
  EXPECT_TRUE(has_change(watch->wait(10s), root, root + "/new/b.mp4"));

  watch->remove_tree(root);
  touch(wd.path() / "v" / "c.mp4");
  watch->wake();
  EXPECT_TRUE(watch->wait(10s).empty());
}

TEST(FolderWatch, AMissingRootIsRefusedInWordsAndARemovedOneIsToldOnce) {
  testing::TempWorkdir wd;
  auto watch = open_folder_watch();
  const std::optional<WatchRefusal> missing = watch->add_tree((wd.path() / "missing").string());
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->reason.empty());
  EXPECT_FALSE(missing->limit_reached);
  testing::write_file(wd.path() / "plain.mp4", "");
  EXPECT_TRUE(watch->add_tree((wd.path() / "plain.mp4").string()));

  const std::string root = (wd.path() / "v").string();
  fs::create_directories(wd.path() / "v" / "sub");
  ASSERT_EQ(watch->add_tree(root), std::nullopt);
  fs::remove_all(root);
  std::vector<TreeChange> changes;
  for (int i = 0; i < 10 && !has_change(changes, root, ""); ++i) {
    const std::vector<TreeChange> more = watch->wait(10s);
    changes.insert(changes.end(), more.begin(), more.end());
  }
  EXPECT_TRUE(has_change(changes, root, ""));
  const auto lost = watch->take_lost_trees();
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0].first, root);
  EXPECT_EQ(lost[0].second, "フォルダが削除されました");
  EXPECT_TRUE(watch->take_lost_trees().empty());
}

TEST(FolderWatch, AnUnreadableRootIsRefusedInWords) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  testing::TempWorkdir wd;
  fs::create_directories(wd.path() / "locked");
  fs::permissions(wd.path() / "locked", fs::perms::none);
  auto watch = open_folder_watch();
  const std::optional<WatchRefusal> refused = watch->add_tree((wd.path() / "locked").string());
  fs::permissions(wd.path() / "locked", fs::perms::owner_all);
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->reason.empty());
}

}  // namespace
}  // namespace kestrava
