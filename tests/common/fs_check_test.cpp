// The existence test: found entries, links followed, anything unexaminable missing.
#include "common/fs_check.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_env.h"

namespace kestrava {
namespace {

TEST(PathExists, FollowsLinksAndCountsTheUnexaminableAsMissing) {
  testing::TempWorkdir dir;
  testing::write_file(dir.file("v/a.mp4"), "x");
  std::filesystem::create_symlink(dir.file("v/a.mp4"), dir.file("good-link"));
  std::filesystem::create_symlink(dir.file("v/gone.mp4"), dir.file("dangling-link"));
  EXPECT_TRUE(path_exists(dir.file("v/a.mp4")));
  EXPECT_TRUE(path_exists(dir.file("v")));
  EXPECT_TRUE(path_exists("v/a.mp4"));  // relative to the working directory
  EXPECT_TRUE(path_exists(dir.file("good-link")));
  EXPECT_FALSE(path_exists(dir.file("dangling-link")));
  EXPECT_FALSE(path_exists(dir.file("v/b.mp4")));
  EXPECT_FALSE(path_exists(dir.file("v/a.mp4/inside")));  // a file is no directory
  EXPECT_FALSE(path_exists(""));
  EXPECT_FALSE(path_exists(dir.file("v") + std::string(1, '\0') + "x"));  // would test "v"
  EXPECT_FALSE(path_exists(std::string(5000, 'n')));                      // name too long
}

}  // namespace
}  // namespace kestrava
