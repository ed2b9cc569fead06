// The folder scan task: what it registers, its log and status, batches, cancel and failure.
#include "maintenance/scan_task.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/local_time.h"
#include "maintenance/maintenance_routes.h"
#include "maintenance/task_test_util.h"
#include "tasks/task_status.h"

namespace kestrava {
namespace {

namespace fs = std::filesystem;
using testing::add_records;
using testing::logged_messages;
using testing::NewRecord;
using testing::set_video_dir;
using testing::stored_paths;
using testing::stored_videos;
using testing::TempWorkdir;
using testing::write_file;
using Lines = std::vector<std::string>;

// Runs the folder scan on small real trees and checks the log, the stored rows and the task
// status. The folder list is read from a stored setting, so set_video_dir must run before the
// scan, and its relative names reappear at the front of the stored paths. Tests go through
// scan_directory_task, except one that calls scan_video_folders with its own stop question and
// therefore sees no start line. Whole-log comparisons rely on a new TempWorkdir for each run.
const std::string kStart = "▶ スキャンを開始します...";
std::string end_line(int n) { return "■ スキャン終了！ 新規追加: " + std::to_string(n) + "件"; }

// Takes a copy, so the caller's list keeps its order. Needed wherever several paths come from a
// folder listing, whose order is not fixed.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Creates the folder even when n is 0. The files are empty, since the scan goes by name and never
// needs a playable video.
void make_files(const fs::path& dir, int n) {
  fs::create_directories(dir);
  for (int i = 0; i < n; ++i) write_file(dir / ("v" + std::to_string(i) + ".mp4"), "");
}

TEST(VideoSuffix, LowerCasedNameEndsWithOneOfTheSeven) {
  struct Case {
    const char* name;
    bool video;
  };
  // The test is on the end of the text, not on a path's extension: ".ts" counts, although
  // std::filesystem sees no extension in it. "mp4" fails for want of the dot and "x.mp4 " because
  // of its trailing space.
  for (const Case& c : {Case{"a.mp4", true}, Case{"CLIP.MP4", true}, Case{"a.M2TS", true},
                        Case{"b.ts", true}, Case{"x.AVI", true}, Case{"x.mkv", true},
                        Case{"x.Wmv", true}, Case{"x.mov", true}, Case{".ts", true},
                        Case{"x.M\u212AV", true},  // KELVIN SIGN lower-cases to "k"
                        Case{"c.mpg", false}, Case{"d.mp4.part", false}, Case{"a.mts", false},
                        Case{"mp4", false}, Case{"x.mp4 ", false}, Case{"", false}}) {
    EXPECT_EQ(has_video_suffix(c.name), c.video) << c.name;
  }
}

TEST(FolderScan, EmptyFolderListLogsStartAndEnd) {
  TempWorkdir wd;
  // An empty setting means no folders at all, so no skip line is logged. The quoted empty item in
  // the next test does produce one.
  set_video_dir("");
  scan_directory_task(wd.ctx());
  EXPECT_EQ(logged_messages(), (Lines{kStart, end_line(0)}));
  EXPECT_FALSE(global_status().snapshot().is_running);
}

TEST(FolderScan, SkipsWhatIsMissingAndRegistersVideoFilesOnly) {
  TempWorkdir wd;
  write_file(wd.path() / "plain.mp4", "not a folder");
  for (const char* name : {"CLIP.MP4", "a.M2TS", "c.mpg", "d.mp4.part"}) write_file(wd.path() / "V" / name, "");
  write_file(wd.path() / "V" / "sub" / "b.ts", "12345");
  // The empty text comes from a quoted empty item; it names no folder.
  set_video_dir("missing, \"\" ,plain.mp4,V");

  scan_directory_task(wd.ctx());

  // plain.mp4 exists, so it is announced like a folder, but walking it yields nothing. The count
  // of 3 comes from V alone.
  EXPECT_EQ(logged_messages(), (Lines{kStart, "⚠️ スキップ: フォルダが見つかりません -> missing",
                                   "⚠️ スキップ: フォルダが見つかりません -> ", "📁 検索中: plain.mp4",
                                   "📁 検索中: V", end_line(3)}));
  EXPECT_EQ(sorted(stored_paths()), (Lines{"V/CLIP.MP4", "V/a.M2TS", "V/sub/b.ts"}));
  for (const VideoRow& r : stored_videos()) {
    EXPECT_EQ(r.filename, fs::path(*r.file_path).filename().string());
    EXPECT_EQ(r.file_size, r.filename == "b.ts" ? 5.0 : 0.0);
    // Zero marks a duration not yet measured; the metadata refresh measures exactly those records.
    EXPECT_EQ(r.duration, 0.0);
    EXPECT_EQ(r.tags, "");
    EXPECT_EQ(r.comment3, "");
    EXPECT_EQ(r.has_thumbnail, false);
  }
  const TaskStatus st = global_status().snapshot();
  EXPECT_EQ(st.task_name, "動画スキャン");
  // Three additions do not reach the first hundred, so the opening text and percentage still stand
  // at the end.
  EXPECT_EQ(st.progress_str, "フォルダを確認中...");
  EXPECT_EQ(st.percent, 0);
}

TEST(FolderScan, ModificationTimeIsLocalRoundedToTheMicrosecond) {
  struct Case {
    std::int64_t seconds;  // the file time
    long nanos;
    std::int64_t second;   // the expected time
    int microsecond;
  };
  constexpr std::int64_t t = 1'700'000'000;
  // Nanoseconds are rounded to the nearest microsecond: 123'456'789 becomes 123457 and 123'456'400
  // becomes 123456. 999'999'600 rounds to a full million, which must carry into the next second.
  // Before 1970 the fraction still counts forward from the negative second.
  for (const Case& c : {Case{t, 0, t, 0}, Case{t, 123'456'789, t, 123457}, Case{t, 123'456'400, t, 123456},
                        // what setting .654321 through seconds as a double leaves on disk
                        Case{t, 654'320'955, t, 654321}, Case{t, 999'999'600, t + 1, 0},
                        // before 1970, and past the year 2262
                        Case{-2'000'000'000, 250'000'000, -2'000'000'000, 250000},
                        Case{15'000'000'000, 500'000, 15'000'000'000, 500}}) {
    TempWorkdir wd;
    write_file(wd.path() / "V" / "a.mp4", "");
    testing::set_mtime(wd.path() / "V" / "a.mp4", c.seconds, c.nanos);
    set_video_dir("V");

    scan_directory_task(wd.ctx());

    // Start, folder and end. A further line would be the warning that the file's status could not
    // be read.
    EXPECT_EQ(logged_messages().size(), 3u) << c.seconds << "." << c.nanos;
    const std::vector<VideoRow> rows = stored_videos();
    ASSERT_EQ(rows.size(), 1u);
    // The expectation passes through the same local conversion, so the test does not depend on the
    // machine's time zone.
    const std::optional<LocalDateTime> expected = to_local(c.second, c.microsecond * 1000);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(rows[0].file_mtime, expected) << c.seconds << "." << c.nanos;
  }
}

TEST(FolderScan, RecordsAlreadyStoredHiddenOrNotAreNotAddedAgain) {
  TempWorkdir wd;
  for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) write_file(wd.path() / "V" / name, "");
  add_records({{.file_path = "V/a.mp4"}, {.file_path = "V/b.mp4", .hidden = true}});
  set_video_dir("V");

  scan_directory_task(wd.ctx());

  // The hidden b.mp4 still occupies its path. Were hidden records overlooked, the scan would bring
  // the file back and count 2.
  EXPECT_EQ(logged_messages().back(), end_line(1));
  EXPECT_EQ(stored_paths(), (Lines{"V/a.mp4", "V/b.mp4", "V/c.mp4"}));
}

TEST(FolderScan, ThePathWrittenDifferentlyIsAnotherRecord) {
  TempWorkdir wd;
  write_file(wd.path() / "V" / "a.mp4", "");
  // Both items name the same folder, but paths are compared as text and not resolved.
  set_video_dir("V,./V");
  scan_directory_task(wd.ctx());
  EXPECT_EQ(sorted(stored_paths()), (Lines{"./V/a.mp4", "V/a.mp4"}));
}

TEST(FolderScan, APathMetTwiceInOneBatchIsRegisteredOnce) {
  // The same folder listed twice, and a listed folder inside another written the same way.
  for (const char* list : {"V,V", "V,V/sub"}) {
    TempWorkdir run;
    write_file(run.path() / "V" / "a.mp4", "");
    write_file(run.path() / "V" / "sub" / "b.mp4", "");
    set_video_dir(list);
    scan_directory_task(run.ctx());
    EXPECT_EQ(logged_messages().back(), end_line(2)) << list;
    EXPECT_EQ(sorted(stored_paths()), (Lines{"V/a.mp4", "V/sub/b.mp4"})) << list;
  }
}

TEST(FolderScan, CommitsEveryHundredAdditionsAndAtTheEnd) {
  struct Case {
    int files;
    Lines cadence;
    std::string last_text;
    int last_percent;
  };
  // 99 files stay under the first hundred and are stored by the final commit alone. With 250, two
  // batches are logged and the last 50 go in at the end without a progress line, so the status
  // still speaks of 200.
  for (const Case& c : {Case{99, {}, "フォルダを確認中...", 0},
                        Case{250, {"  ... 実行中 (100 件を新規追加)", "  ... 実行中 (200 件を新規追加)"},
                             "200 件追加...", 50}}) {
    TempWorkdir wd;
    make_files(wd.path() / "V", c.files);
    set_video_dir("V");

    scan_directory_task(wd.ctx());

    Lines expected{kStart, "📁 検索中: V"};
    expected.insert(expected.end(), c.cadence.begin(), c.cadence.end());
    expected.push_back(end_line(c.files));
    EXPECT_EQ(logged_messages(), expected) << c.files;
    EXPECT_EQ(stored_paths().size(), static_cast<std::size_t>(c.files));
    const TaskStatus st = global_status().snapshot();
    EXPECT_EQ(st.progress_str, c.last_text);
    EXPECT_EQ(st.percent, c.last_percent);
    EXPECT_FALSE(st.is_running);
  }
}

TEST(FolderScan, FailingCommitKeepsEarlierBatchesAndLogsNoEndLine) {
  TempWorkdir wd;
  // The first 100 files fill one batch and are committed. The trigger then refuses the next
  // insert, so the remaining 50 never get in.
  make_files(wd.path() / "V", 150);
  set_video_dir("V");
  // The second batch cannot be stored.
  testing::sql_exec(
      "CREATE TRIGGER refuse_more BEFORE INSERT ON videos WHEN (SELECT count(*) FROM videos) >= 100 "
      "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");

  scan_directory_task(wd.ctx());

  const Lines lines = logged_messages();
  // Start, folder, the first batch and the error; a failed scan writes no end line.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "  ... 実行中 (100 件を新規追加)");
  EXPECT_TRUE(lines[3].starts_with("エラー: ")) << lines[3];
  EXPECT_NE(lines[3].find("disk is full"), std::string::npos) << lines[3];
  EXPECT_EQ(stored_paths().size(), 100u);
  // The running flag must drop after a failure too, or the status would go on showing a scan that
  // has ended.
  EXPECT_FALSE(global_status().snapshot().is_running);
}

TEST(FolderScan, UnreadableStatusLogsAWarningAndAddsFallbackValues) {
  TempWorkdir wd;
  fs::create_directories(wd.path() / "V");
  // The walk visits a link that leads nowhere as a file, but reading its status fails because the
  // target does not exist.
  fs::create_symlink(wd.path() / "nowhere.mp4", wd.path() / "V" / "broken.mp4");
  const LocalDateTime now{2024, 5, 6, 7, 8, 9, 123456};
  // The fallback for the file time is the current time, so the clock is fixed before the scan to
  // make it predictable.
  wd.clock.fix(now);
  set_video_dir("V");

  scan_directory_task(wd.ctx());
  wd.clock.release();

  const Lines lines = logged_messages();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[2].starts_with("ファイル情報取得警告 broken.mp4: ")) << lines[2];
  // The reason after the prefix is the system's own wording, so the test asks just that there is
  // one.
  EXPECT_GT(lines[2].size(), std::string("ファイル情報取得警告 broken.mp4: ").size());
  EXPECT_EQ(lines[3], end_line(1));
  const std::vector<VideoRow> rows = stored_videos();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].file_path, "V/broken.mp4");
  EXPECT_EQ(rows[0].file_size, 0.0);
  EXPECT_EQ(rows[0].file_mtime, now);
}

TEST(FolderScan, CancelSeenInsideAFolderStillAddsItsFilesAndEndsTheList) {
  TempWorkdir wd;
  make_files(wd.path() / "A", 5);
  make_files(wd.path() / "A" / "sub", 1);
  make_files(wd.path() / "B", 1);
  set_video_dir("A,B");
  // The cancel arrives while the files of A are examined: the first question says no.
  int asked = 0;
  {
    UnitOfWork uow(wd.db());
    // The counter makes the answer stay true from the second question on. A is reached with a no,
    // so its 5 files are added; A/sub/v0.mp4 is not, and B is not even announced. The block ends
    // this unit of work before the rows are read back.
    scan_video_folders(uow, wd.clock, [&] { return ++asked > 1; });
  }
  EXPECT_EQ(logged_messages(), (Lines{"📁 検索中: A", end_line(5)}));
  EXPECT_EQ(stored_paths().size(), 5u);
}

TEST(FolderScan, CancelFlagStopsTheWalkAndIsClearedAtTheEnd) {
  TempWorkdir wd;
  make_files(wd.path() / "A", 3);
  make_files(wd.path() / "B", 3);
  set_video_dir("missing,A,B");
  global_status().set_status(true, "other task");
  // The flag is raised before the scan starts, and starting must not clear it, or the files of A
  // and B would be registered.
  ASSERT_TRUE(global_status().request_cancel());

  scan_directory_task(wd.ctx());

  // Cancel is noticed by the walk, not by the loop over the list. The missing folder is therefore
  // still reported and A still announced, but A gives no files and B is never reached.
  EXPECT_EQ(logged_messages(), (Lines{kStart, "⚠️ スキップ: フォルダが見つかりません -> missing",
                                   "📁 検索中: A", end_line(0)}));
  EXPECT_TRUE(stored_paths().empty());
  const TaskStatus st = global_status().snapshot();
  EXPECT_FALSE(st.is_running);
  // A flag left standing would cancel the next task as soon as it asked.
  EXPECT_FALSE(st.cancel_requested);
}

TEST(FolderScan, OneListedFolderIsScannedAloneAndAFileMovedIntoItKeepsItsRecord) {
  TempWorkdir wd;
  write_file(wd.path() / "A" / "moved.mp4", "12345");
  set_video_dir("A,B");
  scan_directory_task(wd.ctx());
  ASSERT_EQ(stored_paths(), (Lines{"A/moved.mp4"}));
  const std::int64_t id = stored_videos().front().id;
  fs::create_directories(wd.path() / "B");
  fs::rename(wd.path() / "A" / "moved.mp4", wd.path() / "B" / "moved.mp4");  // size and time kept
  write_file(wd.path() / "A" / "later.mp4", "");
  write_file(wd.path() / "B" / "new.mkv", "");
  app_logs().clear();

  scan_folder_task(wd.ctx(), {"B"});

  // The full scan's lines for B alone; A's new file waits for a scan of A.
  EXPECT_EQ(logged_messages(), (Lines{kStart, "📁 検索中: B", "移動を検出: A/moved.mp4 -> B/moved.mp4", end_line(1)}));
  EXPECT_EQ(sorted(stored_paths()), (Lines{"B/moved.mp4", "B/new.mkv"}));
  for (const VideoRow& r : stored_videos()) {
    if (r.file_path == "B/moved.mp4") {
      EXPECT_EQ(r.id, id);
    }
  }
  EXPECT_FALSE(global_status().snapshot().is_running);

  // A folder no longer listed when the scan starts is not scanned.
  set_video_dir("A");
  app_logs().clear();
  scan_folder_task(wd.ctx(), {"B"});
  EXPECT_EQ(logged_messages(), (Lines{kStart, end_line(0)}));
}

}  // namespace
}  // namespace kestrava
