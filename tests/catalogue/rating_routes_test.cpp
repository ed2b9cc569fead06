// Stars and the removal operations: what happens to records, video files and frame images.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "catalogue/rating_routes.h"
#include "common/reply.h"
#include "store/database.h"
#include "store/open_failures.h"
#include "store/unit_of_work.h"
#include "support/catalogue_fixture.h"
#include "support/raw_sql.h"
#include "support/test_env.h"
#include "tasks/activity_log.h"
#include "thumbnailer/thumbnail_set.h"

namespace kestrava {
namespace {

namespace fs = std::filesystem;
using testing::add_video;
using testing::stored;
using testing::write_file;

// Sets up records with a video file, five frame images and a cover, then checks what each removal
// operation takes away. Deleting removes the file, the frames and the record; hiding removes the
// frames and marks the record; unregistering removes the frames and the record but leaves the
// file. A failure on one record becomes a line in the application log, and the remaining ids are
// still worked through.
class RatingRoutes : public ::testing::Test {
 protected:
  testing::TempWorkdir wd;

  // A video file and its full thumbnail set on disk.
  std::int64_t video_with_set(const std::string& name) {
    const std::string path = wd.file("videos/" + name);
    write_file(path, "video");
    auto id = add_video(path);
    for (int n = 1; n <= 5; ++n) write_file(frame_image_path(id, n), "frame" + std::to_string(n));
    write_file(cover_image_path(id), "cover");
    return id;
  }
  // True only when all five are absent, so a false result says no more than that at least one is
  // left.
  static bool frames_gone(std::int64_t id) {
    for (int n = 1; n <= 5; ++n)
      if (fs::exists(frame_image_path(id, n))) return false;
    return true;
  }
};

TEST_F(RatingRoutes, StarsAreClampedToZeroToFive) {
  auto id = add_video("/v/a.mp4");
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      {-3, 0}, {9, 5}, {3, 3}, {0, 0}, {5, 5},
      {std::numeric_limits<std::int64_t>::max(), 5}, {std::numeric_limits<std::int64_t>::min(), 0}};
  for (auto [sent, kept] : cases) {
    EXPECT_EQ(update_stars(wd.ctx(), id, {sent}), success_reply());
    EXPECT_EQ(stored(id)->star_count, kept) << sent;
  }
  // No record has this id, and the reply is success all the same.
  EXPECT_EQ(update_stars(wd.ctx(), 777, {3}), success_reply());
}

TEST_F(RatingRoutes, DeleteRemovesFileFramesAndRecordButKeepsTheCover) {
  auto id = video_with_set("a.mp4");
  auto gone_file = add_video(wd.file("videos/missing.mp4"));
  // The list holds a repeated id, a record without its file and an id without a record. The empty
  // log below shows that none of them counts as an error.
  delete_videos(wd.ctx(), {{id, id, gone_file, 4242}});
  EXPECT_FALSE(fs::exists(wd.file("videos/a.mp4")));
  EXPECT_TRUE(frames_gone(id));
  EXPECT_TRUE(fs::exists(cover_image_path(id)));
  EXPECT_FALSE(stored(id));
  EXPECT_FALSE(stored(gone_file));
  EXPECT_TRUE(app_logs().lines().empty());
}

TEST_F(RatingRoutes, AFailingRecordIsLoggedAndTheOthersGoOn) {
  auto stuck = video_with_set("stuck.mp4");
  auto fine = video_with_set("fine.mp4");
  // A frame image that cannot be removed: a directory that is not empty.
  fs::remove(frame_image_path(stuck, 2));
  // Writing inside the path turns the frame into a directory. Frame 1 goes before frame 2 fails,
  // and the record stays.
  write_file(frame_image_path(stuck, 2) + "/inside", "x");
  EXPECT_EQ(delete_videos(wd.ctx(), {{stuck, fine}}), success_reply());
  auto lines = app_logs().lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("] 削除エラー (ID:" + std::to_string(stuck) + "): "), std::string::npos) << lines[0];
  EXPECT_TRUE(stored(stuck));
  EXPECT_FALSE(fs::exists(frame_image_path(stuck, 1)));  // removed before the failure
  EXPECT_FALSE(stored(fine));
}

TEST_F(RatingRoutes, HideAndRestore) {
  auto id = video_with_set("a.mp4");
  {
    UnitOfWork uow(wd.db());
    // Set to true first, so that the false found later is the work of hiding and not the starting
    // value.
    uow.find_video(id)->set_has_thumbnail(true);
    uow.commit();
  }
  remove_from_db(wd.ctx(), {{id}});
  auto row = stored(id);
  EXPECT_EQ(row->comment3, "ignored");
  EXPECT_EQ(row->has_thumbnail, false);
  EXPECT_TRUE(frames_gone(id));
  EXPECT_TRUE(fs::exists(cover_image_path(id)));
  EXPECT_TRUE(fs::exists(wd.file("videos/a.mp4")));

  restore_from_db(wd.ctx(), {{id}});
  EXPECT_EQ(stored(id)->comment3, "");
  // Restoring clears the marker only; the frames are gone, so the flag stays false.
  EXPECT_EQ(stored(id)->has_thumbnail, false);
}

TEST_F(RatingRoutes, HideFailureLeavesTheFieldsUnchanged) {
  auto id = video_with_set("a.mp4");
  fs::remove(frame_image_path(id, 1));
  write_file(frame_image_path(id, 1) + "/inside", "x");
  remove_from_db(wd.ctx(), {{id}});
  // The marker is still empty because the frames have to be removed before the record is changed.
  EXPECT_EQ(stored(id)->comment3, "");
  auto lines = app_logs().lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("除外エラー (ID:" + std::to_string(id) + "): "), std::string::npos);
}

TEST_F(RatingRoutes, RestoreClearsANullMarkerToo) {
  auto id = testing::add_videos({{"/v/a.mp4"}}).front();
  {
    UnitOfWork uow(wd.db());
    // A null marker keeps a record out of both selections of the listing, so restoring has to
    // write the empty text over it.
    uow.find_video(id)->set_comment3(std::nullopt);
    uow.commit();
  }
  restore_from_db(wd.ctx(), {{id}});
  EXPECT_EQ(stored(id)->comment3, "");
}

TEST_F(RatingRoutes, UnregisterKeepsTheVideoFileAndFreesTheHighestId) {
  auto first = video_with_set("a.mp4");
  auto last = video_with_set("b.mp4");
  // The record with the highest id is taken out on purpose: with ids 1 and 2, dropping 2 makes the
  // next new record 2 again.
  reset_registration(wd.ctx(), {{last}});
  EXPECT_FALSE(stored(last));
  EXPECT_TRUE(frames_gone(last));
  EXPECT_TRUE(fs::exists(wd.file("videos/b.mp4")));
  EXPECT_TRUE(stored(first));
  EXPECT_EQ(add_video("/v/new.mp4"), last);  // the id is given again
}

// A failure row goes with its record, like the frames: a hidden video shown again, or a new
// video given a freed id, starts without the old file's failure.
TEST_F(RatingRoutes, HideDeleteAndUnregisterTakeTheFileFailureAway) {
  int n = 0;
  for (auto op : {delete_videos, remove_from_db, reset_registration}) {
    auto id = video_with_set(std::to_string(++n) + ".mp4");
    {
      UnitOfWork uow(wd.db());
      note_open_failure(uow, {id, 5, 1, 2, "動画として読めない内容です"});
      uow.commit();
    }
    ASSERT_EQ(testing::sql_text("SELECT COUNT(*) FROM open_failures"), "1");
    op(wd.ctx(), {{id}});
    EXPECT_EQ(testing::sql_text("SELECT COUNT(*) FROM open_failures"), "0");
  }
}

TEST_F(RatingRoutes, EmptyListChangesNothing) {
  auto id = video_with_set("a.mp4");
  for (auto op : {delete_videos, remove_from_db, restore_from_db, reset_registration})
    EXPECT_EQ(op(wd.ctx(), {{}}), success_reply());
  EXPECT_TRUE(stored(id));
  EXPECT_FALSE(frames_gone(id));
}

}  // namespace
}  // namespace kestrava
