// The missing-file cleanup task: which records and images go, progress, failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "maintenance/maintenance_routes.h"
#include "store/database.h"
#include "store/open_failures.h"
#include "store/unit_of_work.h"
#include "support/raw_sql.h"
#include "maintenance/task_test_util.h"
#include "tasks/task_status.h"
#include "thumbnailer/thumbnail_set.h"

namespace kestrava {
namespace {

namespace fs = std::filesystem;
using testing::add_records;
using testing::logged_messages;
using testing::NewRecord;
using testing::stored_paths;
using testing::TempWorkdir;
using testing::write_file;
using Lines = std::vector<std::string>;

// These tests call the maintenance tasks directly on a temporary working directory, then compare
// the log, the stored records, the image files and the global task status. Most concern the
// cleanup, which deletes the records of missing files together with their frame images. Frame
// images go before the deletion is committed, so a failure can leave a record without its images.
// The last test runs three tasks against a cancel request made before they begin.
const std::string kStart = "▶ リンク切れ整理を開始します...";
std::string end_line(int n) {
  return "■ 整理完了！存在しない " + std::to_string(n) + " 件の動画をDBから削除しました。";
}

// Writes the five frame images and the cover of one record. The content is no real image, because
// the tests look only at whether the files exist.
void write_thumbnail_set(std::int64_t id) {
  for (int n = 1; n <= 5; ++n) write_file(frame_image_path(id, n), "jpeg");
  write_file(cover_image_path(id), "jpeg");
}

TEST(MissingFileCleanup, RemovesRecordsOfMissingFilesWithTheirFrameImagesButNotTheCover) {
  TempWorkdir wd;
  write_file(wd.path() / "V" / "here.mp4", "");
  const std::vector<std::int64_t> ids = add_records({{.file_path = "V/here.mp4"},
                                                     {.file_path = "V/gone.mp4"},
                                                     {.file_path = "V/hidden-gone.mp4", .hidden = true},
                                                     {.file_path = "V/stuck.mp4"}});
  for (std::int64_t id : ids) write_thumbnail_set(id);
  {
    UnitOfWork uow(wd.db());
    for (std::int64_t id : ids) note_open_failure(uow, {id, 0, 0, 0, "映像がありません"});
    uow.commit();
  }
  // A frame image that cannot be removed: a folder with something in it.
  fs::remove(frame_image_path(ids[3], 2));
  write_file(fs::path(frame_image_path(ids[3], 2)) / "inside", "");

  clean_ghost_data_task(wd.ctx());

  const Lines lines = logged_messages();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], kStart);
  const std::string prefix = "削除エラー (ID:" + std::to_string(ids[3]) + "): ";
  EXPECT_TRUE(lines[1].starts_with(prefix) && lines[1].size() > prefix.size()) << lines[1];
  EXPECT_EQ(lines[2], end_line(2));
  EXPECT_EQ(stored_paths(), (Lines{"V/here.mp4", "V/stuck.mp4"}));
  // A removed record's failure row goes with it, so that no later record of its id takes it.
  EXPECT_EQ(testing::sql_text("SELECT group_concat(video_id) FROM open_failures"),
            std::to_string(ids[0]) + "," + std::to_string(ids[3]));
  for (int n = 1; n <= 5; ++n) {
    EXPECT_TRUE(fs::exists(frame_image_path(ids[0], n)));
    EXPECT_FALSE(fs::exists(frame_image_path(ids[1], n)));
    EXPECT_FALSE(fs::exists(frame_image_path(ids[2], n)));
  }
  for (std::int64_t id : ids) EXPECT_TRUE(fs::exists(cover_image_path(id))) << id;
  // The images before the one that failed are gone, those after it remain.
  EXPECT_FALSE(fs::exists(frame_image_path(ids[3], 1)));
  EXPECT_TRUE(fs::exists(frame_image_path(ids[3], 3)));
}

TEST(MissingFileCleanup, ReportsEveryHundredthRecord) {
  TempWorkdir wd;
  // The one missing file belongs to the first record; the loop below adds 249 present ones, making
  // 250.
  add_records({{.file_path = "gone-0.mp4"}});
  std::vector<NewRecord> records;
  for (int i = 1; i < 250; ++i) {
    const std::string path = "V/v" + std::to_string(i) + ".mp4";
    write_file(wd.path() / path, "");
    records.push_back({.file_path = path});
  }
  add_records(records);

  clean_ghost_data_task(wd.ctx());

  EXPECT_EQ(logged_messages(), (Lines{kStart, end_line(1)}));
  const TaskStatus st = global_status().snapshot();
  EXPECT_EQ(st.task_name, "リンク切れ整理");
  // Progress is written at records 100 and 200 and not at the end, so the last value stays: 200 of
  // 250 is 80 percent.
  EXPECT_EQ(st.progress_str, "200/250");
  EXPECT_EQ(st.percent, 80);
  EXPECT_FALSE(st.is_running);
  EXPECT_EQ(stored_paths().size(), 249u);
}

TEST(MissingFileCleanup, FailingCommitKeepsEveryRecordButNotTheFrameImages) {
  TempWorkdir wd;
  const std::vector<std::int64_t> ids = add_records({{.file_path = "gone.mp4"}});
  write_thumbnail_set(ids[0]);
  // The trigger makes every deletion from videos fail, which stands for a database that refuses
  // the commit.
  testing::sql_exec("CREATE TRIGGER refuse BEFORE DELETE ON videos BEGIN SELECT RAISE(ABORT, 'locked'); END");

  clean_ghost_data_task(wd.ctx());

  const Lines lines = logged_messages();
  // Only the start line and the error are logged; the end line with its count must not appear.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[1].starts_with("エラー: ")) << lines[1];
  EXPECT_EQ(stored_paths(), (Lines{"gone.mp4"}));
  // The image was removed before the database refused, and the failure does not bring it back.
  EXPECT_FALSE(fs::exists(frame_image_path(ids[0], 1)));
  EXPECT_FALSE(global_status().snapshot().is_running);
}

// The three tasks that go through the records read the cancel flag before each record and
// still reach their commit and end line.
TEST(RecordTasks, CancelBeforeTheFirstRecordChangesNothingAndEndsNormally) {
  struct Case {
    void (*task)(const Context&);
    Lines lines;
  };
  for (const Case& c : {Case{clean_ghost_data_task, {kStart, end_line(0)}},
                        Case{update_metadata_task, {"▶ 情報補完を開始します...", "  動画時間の補完: 0件 / 開けません: 0件",
                                                     "■ 情報補完処理を終了しました。"}},
                        Case{add_folder_tags_task, {"▶ フォルダ構造の自動タグ化を開始します...",
                                                    "■ 0件の動画に「フォルダタグ」を付与しました！"}}}) {
    TempWorkdir wd;
    testing::set_video_dir("V");
    add_records({{.file_path = "V/A/gone.mp4", .duration = 0.0}});
    const VideoRow before = testing::stored_videos()[0];
    global_status().set_status(true, "other task");
    ASSERT_TRUE(global_status().request_cancel());

    c.task(wd.ctx());

    EXPECT_EQ(logged_messages(), c.lines);
    const std::vector<VideoRow> after = testing::stored_videos();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].tags, before.tags);
    EXPECT_EQ(after[0].file_size, before.file_size);
    EXPECT_FALSE(global_status().snapshot().cancel_requested);
  }
}

}  // namespace
}  // namespace kestrava
