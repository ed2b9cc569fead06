// Folder tags: the tag rule under Windows' path rules, and the tagging task on this platform.
#include "maintenance/folder_tags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "maintenance/maintenance_routes.h"
#include "maintenance/task_test_util.h"
#include "platform/paths.h"
#include "tasks/task_status.h"

namespace kestrava {
namespace {

using testing::add_records;
using testing::logged_messages;
using testing::set_video_dir;
using testing::stored_videos;
using testing::TempWorkdir;
using Lines = std::vector<std::string>;
using Folders = std::vector<std::string>;

// The tag rule is tested apart from the task that applies it. The rule takes its path functions as
// a parameter, so Windows behaviour can be checked on any platform with a table of paths, folders
// and expected tags. The task tests store records in a temporary catalogue, run the tagging on
// this platform's own paths, and compare the tags, the log and the task status.
const std::string kStart = "▶ フォルダ構造の自動タグ化を開始します...";
std::string end_line(int n) { return "■ " + std::to_string(n) + "件の動画に「フォルダタグ」を付与しました！"; }

// Supplies the Windows parent-folder and relative-path functions, with C:\Work as a fixed working
// directory so that results do not depend on where the test runs. Two paths on different drives
// have no relative path, and that becomes an exception.
PathRules windows_rules() {
  return {
      [](std::string_view p) { return winpath::dirname(p); },
      [](std::string_view p, std::string_view start) {
        std::optional<std::string> r = winpath::relpath(p, start, "C:\\Work");
        if (!r) throw std::runtime_error("path is on another drive");
        return *r;
      },
  };
}

TEST(FolderTag, WindowsRules) {
  // An empty `tag` means that the file gets no folder tag.
  struct Case {
    const char* file_path;
    Folders folders;
    std::optional<std::string> tag;
  };
  const std::optional<std::string> none;
  // In the first case the parent is C:\Videos\A\B, which relative to C:\Videos is A\B, giving
  // フォルダ/A/B. With C:\Vid listed first, the text matches and the relative path is ..\Videos\A, so
  // there is no tag and C:\Videos is not tried. With c:\videos first, the text does not match, so
  // the next folder decides.
  for (const Case& c : {
           Case{"C:\\Videos\\A\\B\\x.mp4", {"C:\\Videos"}, "フォルダ/A/B"},
           Case{"C:\\Videos\\A\\B\\x.mp4", {"C:\\Videos\\"}, "フォルダ/A/B"},
           Case{"C:/Videos\\A\\B\\x.mp4", {"C:/Videos"}, "フォルダ/A/B"},
           Case{"C:\\Videos\\x.mp4", {"C:\\Videos"}, none},
           // A text prefix that is not the parent folder decides, and gives nothing.
           Case{"C:\\Videos\\A\\x.mp4", {"C:\\Vid", "C:\\Videos"}, none},
           // Letter case counts in the prefix test, not in the relative path.
           Case{"C:\\Videos\\A\\x.mp4", {"c:\\videos", "C:\\Videos"}, "フォルダ/A"},
           Case{"C:\\Videos\\A\\x.mp4", {"c:\\videos"}, none},
           Case{"C:\\Videos\\..x\\y.mp4", {"C:\\Videos"}, none},
           Case{"C:\\Work\\A\\x.mp4", {""}, "フォルダ/A"},
           Case{"C:\\Videos\\A\\x.mp4", {}, none},
       }) {
    EXPECT_EQ(folder_tag_of(c.file_path, c.folders, windows_rules()), c.tag)
        << c.file_path << " in " << (c.folders.empty() ? "(none)" : c.folders[0]);
  }
  // The empty folder text is taken from the working directory, on drive C:.
  EXPECT_THROW(folder_tag_of("D:\\Videos\\A\\x.mp4", {""}, windows_rules()), std::runtime_error);
}

TEST(FolderTagsTask, TagsSubFolderFilesOnceAndCountsThem) {
  TempWorkdir wd;
  set_video_dir("V,W");
  add_records({
      {.file_path = "V/A/B/x.mp4"},
      {.file_path = "V/y.mp4"},                                   // directly in the folder
      {.file_path = "V/C/h.mp4", .tags = " old ,x", .hidden = true},
      {.file_path = "W/a,b/z.mp4"},                               // reads back as two items
      {.file_path = "v/A/q.mp4"},                                 // other letter case
      {.file_path = std::nullopt},
      {.file_path = ""},
  });

  add_folder_tags_task(wd.ctx());
  // The second run shows which tags are recognised as already present.
  add_folder_tags_task(wd.ctx());

  // The first run tags the files in A/B, C and "a,b". The second adds only to the last: its tag
  // contains a comma, reads back as "フォルダ/a" and "b", and so is not found again.
  EXPECT_EQ(logged_messages(), (Lines{kStart, end_line(3), kStart, end_line(1)}));
  std::vector<std::string> tags;
  for (const VideoRow& r : stored_videos()) tags.push_back(r.tags.value_or("<null>"));
  // Adding a tag also tidies the list, " old ,x" becoming "old, x", and hidden records are tagged
  // too. Records that get no tag keep their empty text.
  EXPECT_EQ(tags, (Lines{"フォルダ/A/B", "", "old, x, フォルダ/C", "フォルダ/a, b, フォルダ/a,b", "", "", ""}));
  const TaskStatus st = global_status().snapshot();
  EXPECT_EQ(st.task_name, "フォルダ構造タグ化");
  EXPECT_EQ(st.progress_str, "処理中...");
  EXPECT_EQ(st.percent, 50);
  EXPECT_FALSE(st.is_running);
}

TEST(FolderTagsTask, EmptyFolderTextRelatesPathsToTheWorkingDirectory) {
  TempWorkdir wd;
  // The list holds a quoted empty item and then V, so the empty text is tried first.
  set_video_dir("\"\",V");
  add_records({{.file_path = "V/A/x.mp4"}, {.file_path = (wd.path() / "S" / "y.mp4").string()}});

  add_folder_tags_task(wd.ctx());

  EXPECT_EQ(logged_messages().back(), end_line(2));
  // An empty text is a prefix of every path, so it decides before V does: the tag is V/A, counted
  // from the working directory, and not A.
  EXPECT_EQ(stored_videos()[0].tags, "フォルダ/V/A");
  EXPECT_EQ(stored_videos()[1].tags, "フォルダ/S");
}

TEST(FolderTagsTask, FailingCommitStoresNoTag) {
  TempWorkdir wd;
  set_video_dir("V");
  add_records({{.file_path = "V/A/x.mp4"}});
  // Every update of videos is made to fail, so the computed tag cannot be stored.
  testing::sql_exec("CREATE TRIGGER refuse BEFORE UPDATE ON videos BEGIN SELECT RAISE(ABORT, 'locked'); END");

  add_folder_tags_task(wd.ctx());

  const Lines lines = logged_messages();
  // The error takes the place of the end line, so no count of tagged files is reported.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], kStart);
  EXPECT_TRUE(lines[1].starts_with("エラー: ")) << lines[1];
  EXPECT_EQ(stored_videos()[0].tags, "");
}

}  // namespace
}  // namespace kestrava
