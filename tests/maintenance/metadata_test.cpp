// The metadata refresh task: sizes and times, durations, progress, and when it commits.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
// OpenCV's headers trip a C++20 deprecation warning of their own.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>
#pragma GCC diagnostic pop
#include <string>
#include <vector>

#include "maintenance/file_status.h"
#include "maintenance/maintenance_routes.h"
#include "maintenance/task_test_util.h"
#include "tasks/task_status.h"

namespace kestrava {
namespace {

namespace fs = std::filesystem;
using testing::add_records;
using testing::logged_messages;
using testing::NewRecord;
using testing::CommitWatcher;
using testing::stored_videos;
using testing::TempWorkdir;
using testing::write_file;
using Lines = std::vector<std::string>;

// Runs update_metadata_task over records stored by add_records, then checks the log, the status
// and the rows read back from the catalogue. Record paths are mostly relative, so they resolve
// against the TempWorkdir of the test, and files must exist before the task starts. Loops over
// cases build a new TempWorkdir per round, which lets them compare the whole log. Rows are matched
// to records by position, in the order in which they were added.
const std::string kStart = "▶ 情報補完を開始します...";
const std::string kEnd = "■ 情報補完処理を終了しました。";

// The counts line before the end line: durations filled, files that did not open.
std::string counts(int filled, int not_opened) {
  return "  動画時間の補完: " + std::to_string(filled) + "件 / 開けません: " + std::to_string(not_opened) + "件";
}

// Ten frames at 5 per second: a 2-second video.
void write_video(const std::string& path) {
  // The writer does not create folders, so the caller makes V first. A failed ASSERT leaves just
  // this helper and not the calling test.
  cv::VideoWriter out(path, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 5.0, cv::Size(32, 24));
  ASSERT_TRUE(out.isOpened());
  for (int i = 0; i < 10; ++i) out.write(cv::Mat(24, 32, CV_8UC3, cv::Scalar(i * 20, 0, 0)));
}

// The file's time as the scan stores it.
LocalDateTime mtime_of(const fs::path& p) { return read_file_status(p.string()).mtime; }

TEST(MetadataRefresh, EmptyCatalogueLogsStartAndEndOnly) {
  TempWorkdir wd;
  update_metadata_task(wd.ctx());
  EXPECT_EQ(logged_messages(), (Lines{kStart, counts(0, 0), kEnd}));
}

TEST(MetadataRefresh, ProgressEveryFiftyRecordsSkipsMissingFiles) {
  struct Case {
    int missing;  // position of the record whose file is gone, 0 for none
    Lines progress;
  };
  const std::string l50 = "  ... 補完処理中 (50 / 120 件完了)";
  const std::string l100 = "  ... 補完処理中 (100 / 120 件完了)";
  const std::string l120 = "  ... 補完処理中 (120 / 120 件完了)";
  for (const Case& c : {Case{0, {l50, l100, l120}}, Case{50, {l100, l120}}, Case{120, {l50, l100}}}) {
    TempWorkdir wd;
    std::vector<NewRecord> records;
    for (int i = 1; i <= 120; ++i) {
      const std::string path = "V/v" + std::to_string(i) + ".mp4";
      if (i != c.missing) write_file(wd.path() / path, std::string(i, 'x'));
      records.push_back({.file_path = path});
    }
    add_records(records);

    update_metadata_task(wd.ctx());

    Lines expected{kStart};
    expected.insert(expected.end(), c.progress.begin(), c.progress.end());
    expected.push_back(counts(0, 0));
    expected.push_back(kEnd);
    EXPECT_EQ(logged_messages(), expected) << "missing " << c.missing;
    const TaskStatus st = global_status().snapshot();
    EXPECT_EQ(st.task_name, "情報補完");
    EXPECT_EQ(st.progress_str, "101 / 120 件");
    EXPECT_EQ(st.percent, 83);
    EXPECT_FALSE(st.is_running);
    for (const VideoRow& r : stored_videos()) {
      const fs::path file = wd.path() / *r.file_path;
      if (!fs::exists(file)) continue;
      EXPECT_EQ(r.file_size, static_cast<double>(fs::file_size(file))) << *r.file_path;
      EXPECT_EQ(r.file_mtime, mtime_of(file)) << *r.file_path;
    }
  }
}

TEST(MetadataRefresh, MeasuresOnlyDurationsThatAreExactlyZero) {
  TempWorkdir wd;
  fs::create_directories(wd.path() / "V");
  for (const char* name : {"V/a.avi", "V/b.avi", "V/c.avi"}) write_video(name);
  write_file(wd.path() / "V" / "not-a-video.mp4", "garbage");
  const std::vector<std::int64_t> ids = add_records({
      {.file_path = "V/a.avi", .duration = 0.0},
      {.file_path = "V/not-a-video.mp4", .duration = 0.0},
      {.file_path = "V/b.avi", .duration = 7.5},
      {.file_path = "V/c.avi", .duration = std::nullopt},
  });
  ASSERT_EQ(ids.size(), 4u);

  update_metadata_task(wd.ctx());

  EXPECT_EQ(logged_messages(), (Lines{kStart, "  ... 補完処理中 (4 / 4 件完了)", counts(1, 1), kEnd}));
  const std::vector<VideoRow> rows = stored_videos();
  EXPECT_DOUBLE_EQ(*rows[0].duration, 2.0);
  EXPECT_EQ(rows[1].duration, 0.0);
  EXPECT_EQ(rows[2].duration, 7.5);
  EXPECT_EQ(rows[3].duration, std::nullopt);
}

TEST(MetadataRefresh, AFifoUnderAVideoNameIsNotOpenedAndTheRefreshGoesOn) {
  // Opening a FIFO waits for a writer: were it opened, the task would never end.
  TempWorkdir wd;
  fs::create_directories(wd.path() / "V");
  write_video("V/a.avi");
  ASSERT_EQ(mkfifo("V/pipe.mp4", 0600), 0);
  add_records({{.file_path = "V/pipe.mp4", .duration = 0.0}, {.file_path = "V/a.avi", .duration = 0.0}});

  update_metadata_task(wd.ctx());

  EXPECT_EQ(logged_messages(), (Lines{kStart, "  ... 補完処理中 (2 / 2 件完了)", counts(1, 1), kEnd}));
  const std::vector<VideoRow> rows = stored_videos();
  EXPECT_EQ(rows[0].duration, 0.0);
  EXPECT_DOUBLE_EQ(*rows[1].duration, 2.0);
}

TEST(MetadataRefresh, CommitsOnlyWhenARecordChanged) {
  struct Case {
    bool stale;
    bool committed;
  };
  for (const Case& c : {Case{false, false}, Case{true, true}}) {
    TempWorkdir wd;
    write_file(wd.path() / "V" / "a.mp4", "abc");
    const std::vector<std::int64_t> ids = add_records({{.file_path = "V/a.mp4", .duration = 3.0}});
    {
      UnitOfWork uow(wd.db());
      std::optional<Video> v = uow.find_video(ids[0]);
      // "abc" is 3 bytes, so 3.0 is up to date and 1.0 is stale. The time is set correctly and the
      // duration is not zero, which leaves the size as the one thing that can differ.
      v->set_file_size(c.stale ? 1.0 : 3.0);
      v->set_file_mtime(mtime_of(wd.path() / "V" / "a.mp4"));
      uow.commit();
    }
    // SQLite's data_version moves when another connection commits. The watcher takes its first
    // reading on construction, so it must come after the set-up commits and before the task.
    CommitWatcher watcher;

    update_metadata_task(wd.ctx());

    EXPECT_EQ(watcher.committed_since(), c.committed) << "stale " << c.stale;
    EXPECT_EQ(stored_videos()[0].file_size, 3.0);
  }
}

TEST(MetadataRefresh, UnreadableStatusIsLoggedAndTheRecordKeepsItsValues) {
  TempWorkdir wd;
  // The file is there, but its time lies past the years a stored time can hold. Most disk
  // file systems clamp such a time, so the file lies in memory-backed storage.
  char shm[] = "/dev/shm/kestrava-XXXXXX";
  if (::mkdtemp(shm) == nullptr) GTEST_SKIP() << "no memory-backed storage";
  const fs::path far = fs::path(shm) / "far.mp4";
  write_file(far, "");
  testing::set_mtime(far, 1'000'000'000'000, 0);
  struct stat st {};
  if (::stat(far.c_str(), &st) != 0 || st.st_mtime != 1'000'000'000'000) {
    fs::remove_all(shm);
    GTEST_SKIP() << "the file system clamps far times";
  }
  const std::vector<std::int64_t> ids = add_records({{.file_path = far.string(), .duration = 0.0}});
  const VideoRow before = stored_videos()[0];

  update_metadata_task(wd.ctx());
  fs::remove_all(shm);

  const Lines lines = logged_messages();
  ASSERT_EQ(lines.size(), 5u);
  const std::string prefix = "メタデータ取得エラー (ID:" + std::to_string(ids[0]) + "): ";
  EXPECT_TRUE(lines[1].starts_with(prefix)) << lines[1];
  EXPECT_EQ(lines[2], "  ... 補完処理中 (1 / 1 件完了)");
  EXPECT_EQ(lines[3], counts(0, 1));
  const VideoRow after = stored_videos()[0];
  EXPECT_EQ(after.file_size, before.file_size);
  EXPECT_EQ(after.file_mtime, before.file_mtime);
  EXPECT_EQ(after.duration, 0.0);
}

// The status is that of whatever entry lies at the path, as the existence test sees it.
TEST(MetadataRefresh, AFolderAtThePathHasItsStatusRead) {
  TempWorkdir wd;
  fs::create_directories(wd.path() / "V" / "folder.mp4");
  add_records({{.file_path = "V/folder.mp4", .duration = 1.0}});

  update_metadata_task(wd.ctx());

  EXPECT_EQ(logged_messages(), (Lines{kStart, "  ... 補完処理中 (1 / 1 件完了)", counts(0, 0), kEnd}));
  struct stat st {};
  ASSERT_EQ(::stat("V/folder.mp4", &st), 0);
  EXPECT_EQ(stored_videos()[0].file_size, static_cast<double>(st.st_size));
  EXPECT_EQ(stored_videos()[0].file_mtime, mtime_of(wd.path() / "V" / "folder.mp4"));
}

}  // namespace
}  // namespace kestrava
