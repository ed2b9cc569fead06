// The rebuild task and the routes that launch both tasks.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/videoio.hpp>

#include "common/json.h"
#include "store/database.h"
#include "store/unit_of_work.h"
#include "support/logged_messages.h"
#include "support/raw_sql.h"
#include "support/test_env.h"
#include "tasks/completed_sets.h"
#include "tasks/task_frame.h"
#include "tasks/task_status.h"
#include "test_videos.h"
#include "thumbnailer/thumbnail_routes.h"
#include "thumbnailer/thumbnail_set.h"

namespace kestrava {
namespace {

using testing::logged_messages;
using testing::read_file;
using testing::TempWorkdir;
using testing::test_videos;
using testing::write_file;
namespace fs = std::filesystem;

// Drives the rebuild task with explicit id lists and checks its log, status, rows, images and
// journal, then runs both launch routes through the jobs they return. Each record is committed
// before the task starts, and ids count from 1 in the order of the calls. Unlike generation, a
// rebuild samples a named record even when its set is complete, and its last argument chooses
// random positions over fixed ones. A refused commit or an empty random range ends the run,
// keeping the records committed before it.
void add_video(const std::string& path, double duration) {
  UnitOfWork uow(testing::test_db());
  Video v = uow.add_video();
  v.set_file_path(path);
  v.set_duration(duration);
  uow.commit();
}

VideoRow stored(std::int64_t id) {
  UnitOfWork uow(testing::test_db());
  return uow.find_video(id)->row();
}

const char* kEnd = "■ サムネイル再生成処理を終了しました。";

TEST(RebuildTask, NoMatchingRecordGivesTheStartLineWithZeroThenTheEndLine) {
  TempWorkdir wd;
  // An empty list selects no record rather than the whole catalogue, and unknown ids give the same
  // result. The count in the start line is of records found, not of ids passed.
  for (const IdList& ids : {IdList{}, IdList{5, 6}}) {
    app_logs().clear();
    rebuild_thumbnails_task(wd.ctx(), ids, false);
    EXPECT_EQ(logged_messages(), (std::vector<std::string>{"▶ 0件のサムネイル再生成を開始します...", kEnd}));
    const TaskStatus st = global_status().snapshot();
    EXPECT_FALSE(st.is_running);
    EXPECT_EQ(st.task_name, "サムネ再生成");
    EXPECT_EQ(st.progress_str, "準備中...");
  }
}

TEST(RebuildTask, ResamplesNamedRecordsOnceEachAndLeavesMissingFilesAlone) {
  TempWorkdir wd;
  add_video(wd.file("gone.mp4"), 1.0);  // 1
  add_video(test_videos().mp4, 9.0);    // 2: its set complete already
  add_video(test_videos().mkv, 3.0);    // 3: not named
  // The second 2 is dropped and 99 matches no record, so the start line counts 2. Records are not
  // taken in the order named: record 2 comes second here, as its progress line shows.
  rebuild_thumbnails_task(wd.ctx(), {2, 1, 2, 99}, false);
  const std::string first = read_file(frame_image_path(2, 4));
  rebuild_thumbnails_task(wd.ctx(), {2}, false);
  // Guards the comparison below, which would also hold for two missing images.
  EXPECT_FALSE(first.empty());
  EXPECT_TRUE(read_file(frame_image_path(2, 4)) == first);  // fixed positions: the same file
  rebuild_thumbnails_task(wd.ctx(), {2, 1}, true);

  const std::vector<std::string> lines = logged_messages();
  // Three runs of three lines each: start, one progress line and end.
  ASSERT_EQ(lines.size(), 9u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "▶ 2件のサムネイル再生成を開始します...");
  EXPECT_EQ(lines[1], "  ... サムネ再生成中 (2 / 2 件完了)");  // record 1 (no file) wrote none
  EXPECT_EQ(lines[2], kEnd);
  EXPECT_EQ(lines[4], "  ... サムネ再生成中 (1 / 1 件完了)");
  EXPECT_EQ(global_status().snapshot().progress_str, "2 / 2 件");
  // Record 1 counts as finished although it has no file, so the last run stands at 1 * 100 / 2 =
  // 50 when record 2 begins.
  EXPECT_EQ(global_status().snapshot().percent, 50);

  EXPECT_EQ(stored(1).has_thumbnail, false);
  EXPECT_FALSE(fs::exists(frame_image_path(1, 1)));
  EXPECT_EQ(stored(2).has_thumbnail, true);
  EXPECT_EQ(stored(2).duration, 9.0);  // the rebuild never touches durations
  for (int n = 1; n <= 5; ++n) EXPECT_TRUE(fs::exists(frame_image_path(2, n))) << n;
  EXPECT_TRUE(read_file(cover_image_path(2)) == read_file(frame_image_path(2, 3)));
  EXPECT_EQ(stored(3).has_thumbnail, false);
  EXPECT_FALSE(fs::exists(frame_image_path(3, 1)));
}

TEST(RebuildTask, EachFileThatDoesNotOpenIsToldWithItsReasonAndLeftAsItWas) {
  TempWorkdir wd;
  // A damaged mp4: its first bytes overwritten, so that no container is recognised.
  std::string damaged = read_file(test_videos().mp4);
  damaged.replace(0, 64, std::string(64, '\x5a'));
  write_file("damaged.mp4", damaged);
  ::mkfifo("pipe.mkv", 0600);
  ASSERT_EQ(std::system("ffmpeg -nostdin -v error -y -f lavfi -i sine=duration=1 -c:a aac sound.mp4"), 0);
  const std::string damaged_path = fs::absolute("damaged.mp4").string();
  const std::string pipe_path = fs::absolute("pipe.mkv").string();
  const std::string sound_path = fs::absolute("sound.mp4").string();
  add_video(damaged_path, 1.0);              // 1
  add_video(test_videos().not_video, 2.0);   // 2
  add_video(pipe_path, 3.0);                 // 3: never opened, so nothing blocks on it
  add_video(sound_path, 4.0);                // 4: sound only
  add_video(test_videos().mp4, 5.0);         // 5: opens
  rebuild_thumbnails_task(wd.ctx(), {1, 2, 3, 4, 5}, false);
  EXPECT_EQ(logged_messages(),
            (std::vector<std::string>{"▶ 5件のサムネイル再生成を開始します...",
                                      "  開けません: " + damaged_path + ": 動画として読めない内容です",
                                      "  開けません: " + test_videos().not_video + ": 動画として読めない内容です",
                                      "  開けません: " + pipe_path + ": 通常のファイルではありません",
                                      "  開けません: " + sound_path + ": 映像がありません",
                                      "  ... サムネ再生成中 (5 / 5 件完了)", kEnd}));
  for (std::int64_t id : {1, 2, 3, 4}) {
    EXPECT_EQ(stored(id).has_thumbnail, false) << id;
    EXPECT_FALSE(fs::exists(frame_image_path(id, 1))) << id;
  }
  EXPECT_EQ(stored(5).has_thumbnail, true);
}

TEST(RebuildTask, RandomPositionsOverAnEmptyRangeEndTheTask) {
  TempWorkdir wd;
  const std::string raw = test_videos().raw_stream;
  // The test depends on a count of -2 or lower, for which there is no range to draw random
  // positions from. With any higher count it is skipped.
  if (cv::VideoCapture(raw, cv::CAP_FFMPEG).get(cv::CAP_PROP_FRAME_COUNT) > -2) {
    GTEST_SKIP() << "this OpenCV reports a usable frame count for a bare stream";
  }
  add_video(test_videos().mp4, 0.0);
  add_video(raw, 0.0);
  rebuild_thumbnails_task(wd.ctx(), {1, 2}, true);
  const std::vector<std::string> lines = logged_messages();
  // There is no progress line, since record 1 is neither a tenth nor the last, and the error takes
  // the place of the end line.
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "▶ 2件のサムネイル再生成を開始します...");
  EXPECT_EQ(lines[1].rfind("エラー: ", 0), 0u) << lines[1];
  // Record 1 was committed before record 2 failed, so its flag stays.
  EXPECT_EQ(stored(1).has_thumbnail, true);
  EXPECT_EQ(stored(2).has_thumbnail, false);
  EXPECT_FALSE(global_status().snapshot().is_running);
}

TEST(RebuildTask, JournalsASetOnlyOnceItsRecordIsCommitted) {
  TempWorkdir wd;
  add_video(wd.file("gone.mp4"), 1.0);   // 1: no file
  add_video(test_videos().mp4, 2.0);     // 2
  add_video(test_videos().mkv, 2.0);     // 3: its commit refused, which ends the task
  testing::sql_exec("CREATE TRIGGER refuse BEFORE UPDATE OF has_thumbnail ON videos WHEN NEW.id = 3 "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  rebuild_thumbnails_task(wd.ctx(), {3, 1, 2}, false);
  rebuild_thumbnails_task(wd.ctx(), {2}, true);  // random positions make a set all the same
  EXPECT_EQ(wd.completed_sets.read_after(0).ids, (std::vector<std::int64_t>{2, 2}));
  EXPECT_EQ(stored(3).has_thumbnail, false);
}

TEST(ThumbnailRoutes, LaunchBothTasksAndReplyAtOnce) {
  TempWorkdir wd;
  LaunchReply generate = start_thumbnails(wd.ctx());
  // The reply is complete before the job runs. The route hands the work back as `job`, and the
  // task starts when the test calls it.
  EXPECT_EQ(generate.body, started_reply());
  generate.job();
  LaunchReply rebuild = rebuild_thumbnails(wd.ctx(), {{}, true});
  EXPECT_EQ(rebuild.body, started_reply());
  rebuild.job();
  EXPECT_EQ(logged_messages(), (std::vector<std::string>{"▶ サムネイルの作成を開始します...",
                                                          "■ 生成が必要な動画はありませんでした。",
                                                          "▶ 0件のサムネイル再生成を開始します...", kEnd}));
}

}  // namespace
}  // namespace kestrava
