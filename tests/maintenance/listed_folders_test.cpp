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

TEST(ListedFolders, TwoTextsNameOneFolderByThePlatformsPathRules) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"/v/Anime", "/v/Anime", true},
      {"/v/Anime", "/v/Anime/", true},
      {"/v/Anime", "/v//Anime", true},
      {"/v/Anime", "/v/./x/../Anime", true},
      {"/v/Anime", "/v/Anime2", false},
      {"/v/Anime", "/v", false},
      {"/", "/", true},
      {"", "", false},  // the empty text names no folder
      {"", "/v", false},
#ifdef _WIN32
      {"D:\\Anime", "d:/anime/", true},
      {"D:\\", "D:/", true},
#else
      {"/v/Anime", "/v/anime", false},  // POSIX names are case-sensitive
      {"/v/Anime", "\\v\\Anime", false},
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(same_folder(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

TEST(ListedFolders, TheMostSpecificFolderOwnsAPathAndAnyUnreachableOneSparesIt) {
  const std::vector<ListedFolder> folders = {{"/v", true, ""}, {"/v/old", false, kUnreachableAbsent}, {"/w", true, ""}};
  EXPECT_EQ(owning_folder("/v/old/a.mp4", folders), 1u);
  EXPECT_EQ(owning_folder("/v/a.mp4", folders), 0u);
  EXPECT_EQ(owning_folder("/x/a.mp4", folders), std::nullopt);
  EXPECT_TRUE(under_unreachable_folder("/v/old/a.mp4", folders));
  EXPECT_FALSE(under_unreachable_folder("/v/a.mp4", folders));
}

TEST(ListedFolders, OnlyAListedFolderIsReachableAndAnEmptyOneOnAnotherDeviceIsNot) {
  struct Case {
    const char* what;
    FolderProbe probe;
    std::optional<std::uint64_t> scanned_on;
    const char* reason;  // empty: reachable
  };
  const FolderProbe listed{FolderState::listed, false, 7, ""}, empty{FolderState::listed, true, 7, ""};
  const Case cases[] = {
      {"gone", {FolderState::absent, false, 0, "No such file"}, 7, kUnreachableAbsent},
      {"no access", {FolderState::unreadable, false, 0, "Permission denied"}, 7, kUnreachableUnreadable},
      {"holding files on its device", listed, 7, ""},
      {"holding files on a new device", listed, 8, ""},
      {"empty on its device", empty, 7, ""},
      {"empty on another device", empty, 8, kUnreachableOtherDevice},
      {"empty, never scanned", empty, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const ListedFolder f = folder_reachability("/v", c.probe, c.scanned_on);
    EXPECT_EQ(f.reachable, std::string(c.reason).empty()) << c.what;
    EXPECT_EQ(f.reason, c.reason) << c.what;
  }
}

}  // namespace
}  // namespace kestrava
