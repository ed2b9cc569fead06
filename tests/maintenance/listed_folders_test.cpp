// Which listed folder a path lies under, by POSIX and by Windows rules.
#include <gtest/gtest.h>

#include "maintenance/listed_folders.h"

namespace kestrava {
namespace {

TEST(ListedFolders, APathLiesBelowAFolderOnlyAcrossASeparator) {
  struct Case {
    const char* path;
    const char* folder;
    bool windows;
    bool below;
  };
  const Case cases[] = {
      {"/v/a.mp4", "/v", false, true},
      {"/v/sub/a.mp4", "/v/", false, true},
      {"/videos/a.mp4", "/v", false, false},  // a text prefix is no folder
      {"/v", "/v", false, false},
      {"/v/a.mp4", "", false, false},
      {"D:\\Anime\\a.mp4", "D:\\Anime", true, true},
      {"D:\\Anime2\\a.mp4", "D:\\Anime", true, false},
      {"D:\\Anime/a.mp4", "D:\\Anime", true, true},
      {"D:a.mp4", "D:", true, true},  // the scan's join after a bare drive
      {"D:\\Anime\\a.mp4", "d:\\anime", true, false},  // exact text, as the scan builds it
      {"D:\\Anime\\a.mp4", "D:\\Anime", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_below_folder(c.path, c.folder, c.windows), c.below) << c.path << " under " << c.folder;
  }
}

TEST(ListedFolders, TheMostSpecificFolderOwnsAPathAndAnyUnreachableOneSparesIt) {
  const std::vector<ListedFolder> folders = {{"/v", true}, {"/v/old", false}, {"/w", true}};
  EXPECT_EQ(owning_folder("/v/old/a.mp4", folders), 1u);
  EXPECT_EQ(owning_folder("/v/a.mp4", folders), 0u);
  EXPECT_EQ(owning_folder("/x/a.mp4", folders), std::nullopt);
  EXPECT_TRUE(under_unreachable_folder("/v/old/a.mp4", folders));
  EXPECT_FALSE(under_unreachable_folder("/v/a.mp4", folders));
}

}  // namespace
}  // namespace kestrava
