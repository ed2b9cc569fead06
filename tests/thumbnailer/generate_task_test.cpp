// The generation task over small catalogues, run synchronously.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "store/database.h"
#include "store/settings.h"
#include "store/unit_of_work.h"
#include "support/logged_messages.h"
#include "support/raw_sql.h"
#include "support/test_env.h"
#include "tasks/completed_sets.h"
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

// Runs the whole generation task over records and files set up by each test, then compares what is
// left behind: the log lines, the global status, the stored rows and the images on disk.
// TempWorkdir is the first object in every test, since copies, the pipe and thumbnails/ are named
// relative to the current directory. Records are then added in one go, and the tests address them
// by ids counted from 1 in seed order. Settings, ready-made images and SQL triggers have to be in
// place before the task starts, as it runs to its end within the call.
struct Seed {
  std::string path;
  // An empty text unless given; kIgnoredMarker here makes the record a hidden one.
  std::optional<std::string> comment3 = std::string();
  // Left unset, the setter is not called and the row keeps its default, which reads back as 0.0.
  std::optional<double> duration = std::nullopt;
};

void add_videos(const std::vector<Seed>& seeds) {
  UnitOfWork uow(testing::test_db());
  for (const Seed& s : seeds) {
    Video v = uow.add_video();
    v.set_file_path(s.path);
    v.set_comment3(s.comment3);
    if (s.duration) v.set_duration(*s.duration);
  }
  uow.commit();
}

// Goes through a committed unit of work of its own, so the task started afterwards reads the new
// width. The value is text, which lets tests store widths such as "0" or "-100".
void set_thumb_size(const std::string& value) {
  UnitOfWork uow(testing::test_db());
  put_setting(uow, kThumbSizeKey, value);
  uow.commit();
}

// Reads through a fresh unit of work, so it shows what was committed and not what a failed task
// had pending. The id must exist, because the lookup result is dereferenced without a check.
VideoRow stored(std::int64_t id) {
  UnitOfWork uow(testing::test_db());
  return uow.find_video(id)->row();
}

// Paths are unique in the catalogue: a copy of `video` under a name of its own.
std::string copy_of(const std::string& video, const std::string& name) {
  // Throws if the name is already taken in the workdir, so each copy within a test needs its own
  // name.
  fs::copy_file(video, name);
  return fs::absolute(name).string();
}

// True as soon as one of the five frame images or the cover exists, so an EXPECT_FALSE on it rules
// out even a partly written set.
bool has_any_frame_image(std::int64_t id) {
  for (int n = 1; n <= 5; ++n) {
    if (fs::exists(frame_image_path(id, n))) return true;
  }
  return fs::exists(cover_image_path(id));
}

const char* kStart = "▶ サムネイルの作成を開始します...";
const char* kEnd = "■ サムネイル生成処理を終了しました。";

TEST(GenerateTask, SamplesIncompleteSetsFlagsCompleteOnesAndPassesOverTheRest) {
  TempWorkdir wd;
  const auto& tv = test_videos();
  add_videos({
      {tv.mp4},                              // 1: target
      {tv.mkv, kIgnoredMarker},              // 2: hidden, its images removed: target
      {wd.file("gone.mp4")},                 // 3: file missing: never a target
      {tv.avi, "", 123.0},                   // 4: complete set, not flagged: flagged only
      {tv.no_frames, "", 9.0},               // 5: target without a readable frame
      {copy_of(tv.avi, "copy.avi")},         // 6: a frame image has no size: logged, left
      {tv.not_video, "", 7.0},               // 7: target that does not open, the last one
  });
  for (int n = 1; n <= 5; ++n) write_file(frame_image_path(4, n), std::string(n * 10, 'x'));
  for (int n = 1; n <= 5; ++n) write_file(frame_image_path(6, n), std::string(n * 10, 'x'));
  fs::remove(frame_image_path(6, 2));
  fs::create_directory(frame_image_path(6, 2));

  generate_thumbnails_task(wd.ctx());

  const std::vector<std::string> lines = logged_messages();
  ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], kStart);
  EXPECT_EQ(lines[1].rfind("サイズチェックエラー (ID:6): ", 0), 0u) << lines[1];
  // The 4th and last target did not open: it is told, and it has no progress line.
  EXPECT_EQ(lines[2], "  開けません: " + tv.not_video + ": 動画として読めない内容です");
  EXPECT_EQ(lines[3], kEnd);

  const TaskStatus st = global_status().snapshot();
  EXPECT_FALSE(st.is_running);
  EXPECT_EQ(st.task_name, "サムネイル生成");
  EXPECT_EQ(st.progress_str, "4 / 4 件");
  EXPECT_EQ(st.percent, 75);

  for (std::int64_t id : {1, 2}) {
    EXPECT_EQ(stored(id).has_thumbnail, true) << id;
    EXPECT_EQ(stored(id).duration, 2.0) << id;
    EXPECT_EQ(check_thumbnail_set(id).result, Completeness::Result::complete) << id;
    EXPECT_EQ(cv::imread(frame_image_path(id, 5)).cols, 640) << id;
    EXPECT_TRUE(read_file(cover_image_path(id)) == read_file(frame_image_path(id, 3))) << id;
  }
  EXPECT_EQ(stored(3).has_thumbnail, false);
  EXPECT_FALSE(has_any_frame_image(3));
  EXPECT_EQ(stored(4).has_thumbnail, true);
  EXPECT_EQ(stored(4).duration, 123.0);
  EXPECT_EQ(read_file(frame_image_path(4, 1)), std::string(10, 'x'));
  EXPECT_EQ(stored(5).has_thumbnail, true);
  EXPECT_EQ(stored(5).duration, 2.0);
  EXPECT_FALSE(has_any_frame_image(5));
  EXPECT_EQ(stored(6).has_thumbnail, false);
  EXPECT_EQ(stored(7).has_thumbnail, false);
  EXPECT_EQ(stored(7).duration, 7.0);
  EXPECT_FALSE(has_any_frame_image(7));
}

TEST(GenerateTask, NothingToDoLogsItAndNoEndLine) {
  TempWorkdir wd;
  add_videos({{test_videos().mp4}, {wd.file("gone.mp4")}});
  generate_thumbnails_task(wd.ctx());  // makes set 1
  // Drops the first run's lines so that the comparison below sees the second run alone.
  app_logs().clear();
  generate_thumbnails_task(wd.ctx());
  EXPECT_EQ(logged_messages(), (std::vector<std::string>{kStart, "■ 生成が必要な動画はありませんでした。"}));
  const TaskStatus st = global_status().snapshot();
  EXPECT_FALSE(st.is_running);
  // With no target the status text stays at the one set for the selection pass, and the percentage
  // stays at 0.
  EXPECT_EQ(st.progress_str, "対象ファイルを確認中...");
  EXPECT_EQ(st.percent, 0);
}

TEST(GenerateTask, ProgressLinesEveryTenthAndAtTheLastThatOpened) {
  TempWorkdir wd;
  std::vector<Seed> seeds;
  for (int i = 1; i <= 24; ++i) seeds.push_back({copy_of(test_videos().mp4, std::to_string(i) + ".mp4")});
  seeds.push_back({test_videos().not_video});
  add_videos(seeds);
  set_thumb_size("32");
  generate_thumbnails_task(wd.ctx());
  EXPECT_EQ(logged_messages(), (std::vector<std::string>{kStart, "  ... サムネ生成中 (10 / 25 件完了)",
                                                          "  ... サムネ生成中 (20 / 25 件完了)",
                                                          "  開けません: " + test_videos().not_video +
                                                              ": 動画として読めない内容です",
                                                          kEnd}));
  EXPECT_EQ(global_status().snapshot().percent, 96);
  EXPECT_EQ(cv::imread(frame_image_path(24, 1)).cols, 32);
}

TEST(GenerateTask, ACancelSeenAtTheTopOfATargetEndsTheLoop) {
  TempWorkdir wd;
  add_videos({{test_videos().mp4}, {test_videos().avi}});
  for (int n = 1; n <= 5; ++n) write_file(frame_image_path(2, n), std::string(n, 'x'));
  global_status().set_status(true, "other task");
  // The request is made before the task starts, so it is already pending at the first target. The
  // test relies on the task not clearing it at its start, only by the time it ends.
  ASSERT_TRUE(global_status().request_cancel());
  generate_thumbnails_task(wd.ctx());
  // A cancelled run logs the ordinary end line and no message about the cancel.
  EXPECT_EQ(logged_messages(), (std::vector<std::string>{kStart, kEnd}));
  EXPECT_FALSE(has_any_frame_image(1));
  EXPECT_EQ(stored(1).has_thumbnail, false);
  EXPECT_EQ(stored(2).has_thumbnail, true);  // the selection pass does not look at the flag
  const TaskStatus st = global_status().snapshot();
  EXPECT_FALSE(st.is_running);
  EXPECT_FALSE(st.cancel_requested);
}

TEST(GenerateTask, WidthZeroFailsAtTheFirstReadableFrameAfterCommittingTheTargetsBefore) {
  TempWorkdir wd;
  // The order matters: record 1 yields no frame, so the zero width is never applied to it and it
  // commits. Record 2 reaches the resize and throws, and record 3 is not reached.
  add_videos({{test_videos().no_frames}, {test_videos().mp4, "", 5.0}, {test_videos().mkv}});
  set_thumb_size("0");
  generate_thumbnails_task(wd.ctx());
  const std::vector<std::string> lines = logged_messages();
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], kStart);
  // Only the start of OpenCV's message and the word "resize" are checked, since the text between
  // them depends on the OpenCV build.
  EXPECT_EQ(lines[1].rfind("エラー: OpenCV(", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("resize"), std::string::npos) << lines[1];
  EXPECT_EQ(stored(1).has_thumbnail, true);
  EXPECT_EQ(stored(1).duration, 2.0);
  EXPECT_EQ(stored(2).has_thumbnail, false);
  EXPECT_EQ(stored(2).duration, 5.0);  // its pending duration went with the unit of work
  EXPECT_EQ(stored(3).has_thumbnail, false);
  // Scaling comes before writing, so the failure at the first readable frame leaves no image
  // behind.
  EXPECT_TRUE(fs::is_empty("thumbnails"));
  EXPECT_EQ(global_status().snapshot().progress_str, "2 / 3 件");
  EXPECT_FALSE(global_status().snapshot().is_running);
}

TEST(GenerateTask, AFlagOfTheSelectionPassIsCommittedAtOnce) {
  // The only target fails before any commit of its own: the flag must already be stored.
  TempWorkdir wd;
  add_videos({{test_videos().avi}, {test_videos().mp4}});
  for (int n = 1; n <= 5; ++n) write_file(frame_image_path(1, n), std::string(n, 'x'));
  // A negative width makes target 2 fail, just as zero does in the test above.
  set_thumb_size("-100");
  generate_thumbnails_task(wd.ctx());
  ASSERT_EQ(logged_messages().size(), 2u);
  EXPECT_EQ(logged_messages()[1].rfind("エラー: ", 0), 0u);
  EXPECT_EQ(stored(1).has_thumbnail, true);
  EXPECT_EQ(stored(2).has_thumbnail, false);
}

TEST(GenerateTask, JournalsASetOnlyOnceItsRecordIsCommitted) {
  TempWorkdir wd;
  const auto& tv = test_videos();
  add_videos({
      {tv.mp4},                         // 1: sampled
      {tv.avi},                         // 2: complete set, flagged by the selection pass
      {wd.file("gone.mp4")},            // 3: file missing
      {tv.not_video},                   // 4: does not open
      {tv.mkv},                         // 5: sampled
      {copy_of(tv.avi, "flag.avi")},    // 6: complete set whose flag is refused: logged, passed over
      {copy_of(tv.mp4, "last.mp4")},    // 7: sampled, its commit refused: the task fails
  });
  for (const std::int64_t id : {2, 6})
    for (int n = 1; n <= 5; ++n) write_file(frame_image_path(id, n), std::string(n * 10, 'x'));
  testing::sql_exec("CREATE TRIGGER refuse BEFORE UPDATE OF has_thumbnail ON videos WHEN NEW.id IN (6, 7) "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  generate_thumbnails_task(wd.ctx());
  EXPECT_EQ(logged_messages().back(), "エラー: refused");
  EXPECT_EQ(wd.completed_sets.read_after(0).ids, (std::vector<std::int64_t>{2, 1, 5}));
  EXPECT_EQ(stored(7).has_thumbnail, false);
}

// The task on a thread of its own, failing the test rather than hanging it when the task
// blocks; `unblock` then releases whatever it blocks on.
void run_generation_within(std::chrono::seconds limit, const std::function<void()>& unblock) {
  auto done = std::async(std::launch::async, [] { generate_thumbnails_task(testing::test_ctx()); });
  if (done.wait_for(limit) != std::future_status::ready) {
    ADD_FAILURE() << "the task did not end";
    // Has to come before get(), which would otherwise wait forever on a blocked task.
    unblock();
  }
  // Joins the task and rethrows anything that escaped from it.
  done.get();
}

TEST(GenerateTask, AFifoUnderAVideoNameIsNotOpenedAndTheTaskGoesOn) {
  TempWorkdir wd;
  ASSERT_EQ(mkfifo("pipe.mp4", 0600), 0) << std::strerror(errno);
  add_videos({{fs::absolute("pipe.mp4").string()}, {test_videos().mp4}});
  run_generation_within(std::chrono::seconds(60), [] {
    const int fd = open("pipe.mp4", O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
  });
  EXPECT_EQ(logged_messages(),
            (std::vector<std::string>{kStart, "  開けません: " + fs::absolute("pipe.mp4").string() + ": 通常のファイルではありません",
                                      "  ... サムネ生成中 (2 / 2 件完了)", kEnd}));
  EXPECT_EQ(stored(1).has_thumbnail, false);
  EXPECT_EQ(stored(2).has_thumbnail, true);
}

TEST(GenerateTask, ThumbnailFolderReplacedByAFileFailsTheTaskNamingTheImage) {
  TempWorkdir wd;
  add_videos({{test_videos().mp4}, {test_videos().mkv}});
  fs::remove_all("thumbnails");
  write_file("thumbnails", "not a folder");
  generate_thumbnails_task(wd.ctx());
  EXPECT_EQ(logged_messages(), (std::vector<std::string>{kStart, "エラー: 画像を書き込めません: '" + frame_image_path(1, 1) + "'"}));
  EXPECT_EQ(stored(1).has_thumbnail, false);
  // The video opened and had a duration to store, but the failed image write discarded it together
  // with the flag.
  EXPECT_EQ(stored(1).duration, 0.0);
  EXPECT_EQ(stored(2).has_thumbnail, false);
}

// A small tmpfs on thumbnails/, in a mount namespace of this thread's own, so that nothing
// outside the test sees it. Only where the system lets the test mount.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& dir) : dir_(dir) {
    // Affects the calling thread alone and needs mount privileges. A failure is kept in reason_
    // instead of being thrown, so the test can skip.
    if (unshare(CLONE_NEWNS) != 0) {
      reason_ = std::string("no private mount namespace (unshare: ") + std::strerror(errno) + ")";
      return;
    }
    // The private marking must precede the tmpfs mount: a new namespace inherits shared
    // propagation, and the mount could otherwise spread back to the parent namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=256k") != 0) {
      reason_ = std::string("cannot mount a tmpfs (") + std::strerror(errno) + ")";
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    // MNT_DETACH unmounts lazily, so a file still open under the directory does not make it fail.
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string dir_;
  bool mounted_ = false;
  std::string reason_;
};

TEST(GenerateTask, AFullDiskFailsTheTaskKeepsWhatWasCommittedAndLeavesNoPartImage) {
  TempWorkdir wd;
  // Declared after the workdir and therefore destroyed before it, so the tmpfs is gone when the
  // workdir is cleaned up.
  SmallDisk disk("thumbnails");
  if (!disk.mounted()) GTEST_SKIP() << "AFullDiskFailsTheTask...: " << disk.reason();
  // Record 1's set is complete already: the selection pass flags and commits it first.
  for (int n = 1; n <= 5; ++n) write_file(frame_image_path(1, n), std::string(n, 'x'));
  add_videos({{test_videos().avi}, {test_videos().mp4}});
  {
    std::ofstream filler("thumbnails/filler", std::ios::binary);
    const std::string block(4096, '\0');
    // Flushing every block brings the disk-full error to the stream at once, and that error is
    // what ends the loop. Record 1's images must already be written by then, since no room is left
    // afterwards.
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  generate_thumbnails_task(testing::test_ctx());
  EXPECT_EQ(logged_messages(), (std::vector<std::string>{kStart, "エラー: 画像を書き込めません: '" + frame_image_path(2, 1) + "'"}));
  EXPECT_EQ(stored(1).has_thumbnail, true);
  EXPECT_EQ(stored(2).has_thumbnail, false);
  // The failed write must not leave an empty or cut-off file under the image's name.
  EXPECT_FALSE(fs::exists(frame_image_path(2, 1)));
  fs::remove("thumbnails/filler");
}

}  // namespace
}  // namespace kestrava
