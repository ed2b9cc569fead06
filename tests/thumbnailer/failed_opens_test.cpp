// Reads that fail: a reader that throws is its file's line and the task goes on; a file that
// did not open is remembered and passed over until it changes or the user asks again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "common/json.h"
#include "store/database.h"
#include "store/open_failures.h"
#include "store/unit_of_work.h"
#include "support/logged_messages.h"
#include "support/test_env.h"
#include "test_videos.h"
#include "thumbnailer/generate_task.h"
#include "thumbnailer/hash_task.h"
#include "thumbnailer/thumbnail_routes.h"

namespace kestrava {
namespace {

using testing::logged_messages;
using testing::TempWorkdir;
using testing::test_videos;
namespace fs = std::filesystem;

const char* kStart = "▶ サムネイルの作成を開始します...";
const char* kEnd = "■ サムネイル生成処理を終了しました。";

void add_videos(const std::vector<std::string>& paths) {
  UnitOfWork uow(testing::test_db());
  for (const std::string& p : paths) uow.add_video().set_file_path(p);
  uow.commit();
}

bool has_set(std::int64_t id) {
  UnitOfWork uow(testing::test_db());
  return uow.find_video(id)->row().has_thumbnail.value_or(false);
}

std::string copy_of(const std::string& video, const std::string& name) {
  fs::copy_file(video, name);
  return fs::absolute(name).string();
}

// A reader that throws `thrown` for the file named `bad`, and reads every other one.
FrameReader throwing_for(const std::string& bad, std::function<void()> thrown) {
  return [bad, thrown](const std::string& path, const PositionsFor& positions, const std::function<bool()>& stop) {
    if (path == bad) thrown();
    return read_video_frames(path, positions, stop);
  };
}

struct Throw {
  const char* name;
  std::function<void()> thrown;
  std::string reason;
};

std::vector<Throw> throws() {
  const cv::Exception cv_error(cv::Error::StsNoMem, "out of image memory", "resize", "resize.cpp", 1);
  return {
      {"bad_alloc", [] { throw std::bad_alloc(); }, std::bad_alloc().what()},
      {"cv::Exception", [cv_error] { throw cv_error; }, cv_error.what()},
      {"a path that does not convert", [] { throw std::range_error("wstring_convert::from_bytes"); },
       "wstring_convert::from_bytes"},
      {"no exception at all", [] { throw 42; }, "読み込み中に不明なエラーが発生しました"},
  };
}

TEST(FailedReads, AReaderThatThrowsIsThatFilesLineAndGenerationGoesOn) {
  for (const Throw& t : throws()) {
    SCOPED_TRACE(t.name);
    TempWorkdir wd;
    const std::string bad = copy_of(test_videos().mp4, "bad.mp4");
    add_videos({bad, copy_of(test_videos().mp4, "good.mp4")});
    GenerationOptions options;
    options.reader = throwing_for(bad, t.thrown);
    generate_thumbnails_task(wd.ctx(), options);
    EXPECT_EQ(logged_messages(), (std::vector<std::string>{
                                     kStart, "  開けません: " + bad + ": " + t.reason, "  ... サムネ生成中 (2 / 2 件完了)",
                                     "  作成: 1件 / 開けません: 1件 / ファイルなし: 0件 / 作成済み: 0件", kEnd}));
    EXPECT_FALSE(has_set(1));
    EXPECT_TRUE(has_set(2));
  }
}

TEST(FailedReads, AReaderThatThrowsIsThatFilesLineAndTheRebuildGoesOn) {
  TempWorkdir wd;
  const std::string bad = copy_of(test_videos().mp4, "bad.mp4");
  add_videos({bad, copy_of(test_videos().mp4, "good.mp4"), wd.file("gone.mp4")});
  rebuild_thumbnails_task(wd.ctx(), {1, 2, 3}, false, throwing_for(bad, [] { throw std::bad_alloc(); }));
  EXPECT_EQ(logged_messages(),
            (std::vector<std::string>{"▶ 3件のサムネイル再生成を開始します...",
                                      "  開けません: " + bad + ": " + std::bad_alloc().what(),
                                      "  作成: 1件 / 開けません: 1件 / ファイルなし: 1件 / 作成済み: 0件",
                                      "■ サムネイル再生成処理を終了しました。"}));
  EXPECT_TRUE(has_set(2));
}

TEST(FailedReads, AHashReadThatThrowsAnythingIsThatVideosLine) {
  TempWorkdir wd;
  const std::vector<std::int64_t> ids{7, 8, 9};
  const auto batch = read_stored_sets(ids, 0, 3, [](std::int64_t id) -> std::optional<std::array<std::uint64_t, 5>> {
    if (id == 7) throw 7;
    if (id == 8) throw std::bad_alloc();
    return std::array<std::uint64_t, 5>{1, 2, 3, 4, 5};
  });
  ASSERT_EQ(batch.size(), 3u);
  EXPECT_EQ(batch[0].error, "不明なエラー");
  EXPECT_EQ(batch[1].error, std::bad_alloc().what());
  EXPECT_TRUE(batch[2].error.empty());
  EXPECT_TRUE(batch[2].hashes);
}

std::vector<std::string> open_lines() {
  std::vector<std::string> out;
  for (const std::string& line : logged_messages())
    if (line.rfind("  開けません: ", 0) == 0) out.push_back(line);
  return out;
}

Json unreadable() { return get_unreadable_videos(testing::test_ctx()); }

TEST(FailedReads, AFileThatDidNotOpenIsPassedOverUntilItChangesOrTheUserAsks) {
  TempWorkdir wd;
  const std::string broken = wd.file("broken.mp4");
  std::ofstream(broken) << "not a video";
  add_videos({broken, copy_of(test_videos().mp4, "good.mp4")});
  const std::string line = "  開けません: " + broken + ": 動画として読めない内容です";

  generate_thumbnails_task(wd.ctx());
  EXPECT_EQ(open_lines(), std::vector<std::string>{line});
  EXPECT_EQ(to_reply_json(unreadable()), R"([{"id":1,"reason":"動画として読めない内容です"}])");

  // Unchanged: not tried, and told so.
  app_logs().clear();
  generate_thumbnails_task(wd.ctx());
  EXPECT_TRUE(open_lines().empty());
  EXPECT_EQ(logged_messages(), (std::vector<std::string>{
                                   kStart, "  作成: 0件 / 開けません: 0件 / ファイルなし: 0件 / 作成済み: 1件",
                                   "  前回開けなかった動画 1 件は変わっていないため飛ばしました（「失敗したものを再試行」で再度試せます）。",
                                   "■ 生成が必要な動画はありませんでした。"}));

  // The user asks: tried again, though unchanged.
  app_logs().clear();
  GenerationOptions retry;
  retry.retry_failed = true;
  generate_thumbnails_task(wd.ctx(), retry);
  EXPECT_EQ(open_lines(), std::vector<std::string>{line});

  // Changed (here: its size): tried again; now a video, it gets its set and leaves the list.
  app_logs().clear();
  fs::copy_file(test_videos().mp4, broken, fs::copy_options::overwrite_existing);
  generate_thumbnails_task(wd.ctx());
  EXPECT_TRUE(open_lines().empty());
  EXPECT_TRUE(has_set(1));
  EXPECT_EQ(to_reply_json(unreadable()), "[]");
}

}  // namespace
}  // namespace kestrava
