// The folder walk: order, what counts as a folder, skipped folders and the stop question.
#include "maintenance/folder_walk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/test_env.h"

namespace kestrava {
namespace {

namespace fs = std::filesystem;
using testing::TempWorkdir;
using testing::write_file;
using Visits = std::vector<std::pair<std::string, std::string>>;

// Runs walk_folder_tree on small real folder trees and compares its visits with an expected list.
// walk() records the (folder, name) pairs in call order, under a stop question that answers false
// by default, and drops the walk's own result, so the stop test calls walk_folder_tree directly.
// Roots are relative, which means a TempWorkdir must be alive during the walk. Literal
// expectations with several entries in one folder need sorting first, because the platform's
// listing order is not fixed.
Visits walk(const std::string& root, const StopAsked& stop = [] { return false; }) {
  Visits visits;
  walk_folder_tree(root, stop, [&](const std::string& folder, const std::string& name) {
    visits.emplace_back(folder, name);
  });
  return visits;
}

// The names in `dir` in the order the platform lists them.
std::vector<std::string> listed(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

TEST(FolderWalk, FilesOfEachFolderFirstThenSubFoldersDepthFirstInListingOrder) {
  TempWorkdir wd;
  // Several sub-folders, so that a walk in any fixed order other than the listing's shows.
  for (const char* sub : {"S1", "S2", "S3", "S4"}) {
    write_file(wd.path() / "R" / sub / "f", "");
    write_file(wd.path() / "R" / sub / "deep" / "g", "");
  }
  write_file(wd.path() / "R" / "top1", "");
  write_file(wd.path() / "R" / "top2", "");

  Visits expected;
  std::vector<std::string> subs;
  // Files go straight into the expectation while sub-folders are held back, so top1 and top2 come
  // before every S folder wherever the listing puts them.
  for (const std::string& name : listed(wd.path() / "R")) {
    if (fs::is_directory(wd.path() / "R" / name)) subs.push_back(name);
    else expected.emplace_back("R", name);
  }
  for (const std::string& sub : subs) {
    for (const std::string& name : listed(wd.path() / "R" / sub)) {
      // Each S folder holds just f and deep. Leaving deep out here and adding its g afterwards
      // gives "R/S1", f and then "R/S1/deep", g, even where deep is listed first.
      if (name != "deep") expected.emplace_back("R/" + sub, name);
    }
    expected.emplace_back("R/" + sub + "/deep", "g");
  }
  EXPECT_EQ(walk("R"), expected);
}

TEST(FolderWalk, LinksToFoldersAreNeitherEnteredNorFilesAndOtherLinksAreFiles) {
  TempWorkdir wd;
  write_file(wd.path() / "R" / "sub" / "inner.mp4", "");
  write_file(wd.path() / "target.mp4", "");
  // Were this link entered, inner.mp4 would be visited a second time, under R/folder-link.
  fs::create_directory_symlink(wd.path() / "R" / "sub", wd.path() / "R" / "folder-link");
  fs::create_symlink(wd.path() / "target.mp4", wd.path() / "R" / "file-link.mp4");
  // gone.mp4 is never created, so this link leads nowhere and must still be visited as a file.
  fs::create_symlink(wd.path() / "gone.mp4", wd.path() / "R" / "broken.mp4");

  Visits visits = walk("R");
  std::sort(visits.begin(), visits.end());
  EXPECT_EQ(visits, (Visits{{"R", "broken.mp4"}, {"R", "file-link.mp4"}, {"R/sub", "inner.mp4"}}));
}

TEST(FolderWalk, RootTextIsKeptAsWritten) {
  TempWorkdir wd;
  write_file(wd.path() / "R" / "sub" / "a", "");
  // A normalised root would give "R/sub", and a blind join "./R//sub". The trailing slash is
  // reused and the leading "./" stays.
  EXPECT_EQ(walk("./R/"), (Visits{{"./R/sub", "a"}}));
}

TEST(FolderWalk, UnlistablePathsGiveNothing) {
  TempWorkdir wd;
  write_file(wd.path() / "plain.mp4", "x");
  EXPECT_TRUE(walk("plain.mp4").empty());
  EXPECT_TRUE(walk("absent").empty());
  EXPECT_TRUE(walk("").empty());
}

TEST(FolderWalk, FolderWithoutReadAccessIsSkippedWithEverythingBelow) {
  if (geteuid() == 0) GTEST_SKIP() << "access rights do not bind the superuser";
  TempWorkdir wd;
  write_file(wd.path() / "R" / "a", "");
  write_file(wd.path() / "R" / "locked" / "b", "");
  write_file(wd.path() / "R" / "locked" / "below" / "c", "");
  fs::permissions(wd.path() / "R" / "locked", fs::perms::none);
  Visits visits, unreadable;
  walk_folder_tree(
      "R", [] { return false; }, [&](const std::string& f, const std::string& n) { visits.emplace_back(f, n); },
      [&](const std::string& f, const std::string& reason) { unreadable.emplace_back(f, reason); });
  fs::permissions(wd.path() / "R" / "locked", fs::perms::owner_all);
  EXPECT_EQ(visits, (Visits{{"R", "a"}}));
  EXPECT_EQ(unreadable, (Visits{{"R/locked", "アクセスが拒否されました"}}));
}

TEST(FolderWalk, OnlyAFolderThatCannotBeReadIsReported) {
  TempWorkdir wd;
  write_file(wd.path() / "plain.mp4", "");
  write_file(wd.path() / "R" / "a", "");
  struct Case {
    std::string root;
    Visits reported;
  };
  for (const Case& c : {Case{"R", {}}, Case{"plain.mp4", {}}, Case{"absent", {{"absent", "見つかりません"}}}}) {
    Visits reported;
    walk_folder_tree(
        c.root, [] { return false; }, [](const std::string&, const std::string&) {},
        [&](const std::string& f, const std::string& reason) { reported.emplace_back(f, reason); });
    EXPECT_EQ(reported, c.reported) << c.root;
  }
}

TEST(FolderWalk, StopIsAskedOnReachingEachFolderBeforeItsFiles) {
  TempWorkdir wd;
  for (int i = 0; i < 5; ++i) write_file(wd.path() / "R" / ("f" + std::to_string(i)), "");
  write_file(wd.path() / "R" / "sub" / "g", "");

  struct Case {
    int stop_at_question;  // the question that is answered true first
    std::size_t visits;
    bool completed;
  };
  // The tree has two folders, so a full walk asks twice. True at question 1 stops at R with no
  // visits; at question 2 it stops at sub, after R's 5 files; question 3 never comes, so all 6
  // files are visited and the walk reports completion.
  for (const Case& c : {Case{1, 0, false}, Case{2, 5, false}, Case{3, 6, true}}) {
    int asked = 0;
    Visits visits;
    const bool completed = walk_folder_tree(
        "R", [&] { return ++asked >= c.stop_at_question; },
        [&](const std::string& folder, const std::string& name) { visits.emplace_back(folder, name); });
    EXPECT_EQ(visits.size(), c.visits) << "stop at question " << c.stop_at_question;
    EXPECT_EQ(completed, c.completed) << "stop at question " << c.stop_at_question;
  }
}

}  // namespace
}  // namespace kestrava
