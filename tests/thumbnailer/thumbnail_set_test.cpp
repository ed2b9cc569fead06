// The thumbnail set: file names, removal, the completeness test and the incomplete list.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/json.h"
#include "store/database.h"
#include "store/records.h"
#include "store/unit_of_work.h"
#include "support/test_env.h"
#include "tasks/activity_log.h"
#include "thumbnailer/thumbnail_routes.h"
#include "thumbnailer/thumbnail_set.h"

namespace kestrava {
namespace {

using testing::TempWorkdir;
using testing::write_file;
namespace fs = std::filesystem;

// Writes frame images n = 1 to 5 of `id` with the given byte counts; -1 leaves one out.
void write_frames(std::int64_t id, const std::vector<int>& sizes) {
  for (int n = 1; n <= 5; ++n) {
    if (sizes[n - 1] >= 0) write_file(frame_image_path(id, n), std::string(sizes[n - 1], 'x'));
  }
}

TEST(ThumbnailSet, FileNamesLieDirectlyInTheThumbnailDirectory) {
  EXPECT_EQ(frame_image_path(42, 1), "thumbnails/42_1.jpg");
  EXPECT_EQ(frame_image_path(42, 5), "thumbnails/42_5.jpg");
  EXPECT_EQ(cover_image_path(42), "thumbnails/42.jpg");
}

TEST(ThumbnailSet, Completeness) {
  using R = Completeness::Result;
  struct Case {
    const char* what;
    std::vector<int> sizes;
    R expected;
  };
  const Case cases[] = {
      {"no images", {-1, -1, -1, -1, -1}, R::incomplete},
      {"five of one size", {700, 700, 700, 700, 700}, R::incomplete},
      {"image 4 missing", {10, 20, 30, -1, 50}, R::incomplete},
      {"five sizes, no cover", {10, 20, 30, 40, 50}, R::complete},
      {"one size differs", {70, 70, 70, 70, 71}, R::complete},
      {"empty files of one size", {0, 0, 0, 0, 0}, R::incomplete},
  };
  std::int64_t id = 1;
  TempWorkdir wd;
  for (const Case& c : cases) {
    write_frames(id, c.sizes);
    EXPECT_EQ(check_thumbnail_set(id).result, c.expected) << c.what;
    ++id;
  }
}

TEST(ThumbnailSet, ASizeThatCannotBeReadLeavesTheTestUndecided) {
  TempWorkdir wd;
  write_frames(7, {10, 20, -1, 40, 50});
  fs::create_directory(frame_image_path(7, 3));  // exists, but has no file size
  const Completeness c = check_thumbnail_set(7);
  EXPECT_EQ(c.result, Completeness::Result::undecided);
  EXPECT_NE(c.error.find("thumbnails/7_3.jpg"), std::string::npos) << c.error;
}

TEST(ThumbnailSet, RemovalTakesTheFrameImagesAndLeavesTheCover) {
  TempWorkdir wd;
  write_frames(3, {10, -1, 30, 40, -1});
  write_file(cover_image_path(3), "cover");
  write_frames(4, {10, 20, 30, 40, 50});
  remove_frame_images(3);
  for (int n = 1; n <= 5; ++n) EXPECT_FALSE(fs::exists(frame_image_path(3, n))) << n;
  EXPECT_TRUE(fs::exists(cover_image_path(3)));
  EXPECT_TRUE(fs::exists(frame_image_path(4, 1)));  // another record's set is not touched
}

TEST(ThumbnailSet, RemovalStopsAtAnImageThatCannotBeRemoved) {
  // A folder under the image's name cannot be removed as a file, empty or not.
  for (const bool empty : {false, true}) {
    TempWorkdir wd;
    write_frames(5, {10, -1, 30, 40, 50});
    if (empty) fs::create_directory(frame_image_path(5, 2));
    else write_file(fs::path(frame_image_path(5, 2)) / "held", "x");
    EXPECT_THROW(remove_frame_images(5), std::runtime_error) << "empty " << empty;
    EXPECT_FALSE(fs::exists(frame_image_path(5, 1))) << "empty " << empty;
    EXPECT_TRUE(fs::is_directory(frame_image_path(5, 2))) << "empty " << empty;
    EXPECT_TRUE(fs::exists(frame_image_path(5, 3))) << "empty " << empty;
  }
}

TEST(IncompleteThumbs, ListsShownRecordsWhoseSetIsIncomplete) {
  TempWorkdir wd;
  EXPECT_EQ(to_reply_json(get_incomplete_thumbs(wd.ctx())), R"({"ids":[]})");
  {
    UnitOfWork uow(wd.db());
    auto add = [&](const char* path, std::optional<std::string> comment3) {
      Video v = uow.add_video();
      v.set_file_path(std::string(path));
      v.set_comment3(std::move(comment3));
    };
    add("gone.mp4", "");                   // 1: file missing, set incomplete: listed
    add("hidden.mp4", kIgnoredMarker);     // 2: hidden: never listed
    add("null.mp4", std::nullopt);         // 3: comment3 NULL: never listed
    add("complete.mp4", "");               // 4: complete set
    add("undecided.mp4", "");              // 5: undecided: left out without a word
    add("same_sizes.mp4", "note");         // 6: five images of one size: listed
    uow.commit();
  }
  write_frames(4, {1, 2, 3, 4, 5});
  write_frames(5, {1, 2, 3, 4, -1});
  fs::create_directory(frame_image_path(5, 5));
  write_frames(6, {9, 9, 9, 9, 9});
  EXPECT_EQ(to_reply_json(get_incomplete_thumbs(wd.ctx())), R"({"ids":[1,6]})");
  EXPECT_TRUE(app_logs().lines().empty());
}

}  // namespace
}  // namespace kestrava
