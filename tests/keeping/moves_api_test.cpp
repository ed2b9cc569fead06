// Moved, renamed and copied files through the real program: a record follows its file when
// the scan can tell for sure which record the file is, and never guesses otherwise.
#include "keeping/keeping_support.h"

namespace kestrava::testing {
namespace {

TEST(KeptWork, MovesWithinAndAcrossFoldersAndRenamesKeepTheirRecordsAndACopyIsNew) {
  ServerUnderTest s;
  const fs::path a = s.scratch() / "A", b = s.scratch() / "B";
  put_file(a / "x.mp4", 10, 1'600'000'000);
  put_file(a / "sub" / "y.mp4", 11, 1'600'000'000);
  put_file(b / "z.mp4", 12, 1'600'000'000);
  put_file(a / "c.mp4", 13, 1'600'000'000);
  list_folders(s, {a, b});
  scan(s);
  ASSERT_EQ(videos(s).size(), 4u);
  const json x = video_at(s, a / "x.mp4"), y = video_at(s, a / "sub" / "y.mp4"), z = video_at(s, b / "z.mp4");
  for (const json& v : {x, y, z}) {
    const std::string id = std::to_string(v["id"].get<long>());
    ASSERT_EQ(s.post_json("/api/videos/" + id + "/tags", R"({"tags":"t)" + id + R"("})")->status, 200);
    ASSERT_EQ(s.post_json("/api/videos/" + id + "/stars", R"({"star_count":4})")->status, 200);
  }

  move_file(a / "x.mp4", a / "deeper" / "x.mp4");       // within a listed folder
  move_file(a / "sub" / "y.mp4", b / "y.mp4");           // to another listed folder
  move_file(b / "z.mp4", b / "z renamed.mp4");          // renamed
  fs::copy_file(a / "c.mp4", a / "c copy.mp4");          // a copy: both files stay
  put_file(a / "c copy.mp4", 13, 1'600'000'000);
  const std::vector<std::string> lines = scan(s);

  EXPECT_EQ(count_prefix(lines, "移動を検出: "), 3u);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "移動を検出: " + (b / "z.mp4").string() + " -> " + (b / "z renamed.mp4").string()),
            lines.end());
  EXPECT_EQ(lines.back(), "■ スキャン終了！ 新規追加: 1件");  // the copy only
  const json cases[][2] = {{x, video_at(s, a / "deeper" / "x.mp4")},
                           {y, video_at(s, b / "y.mp4")},
                           {z, video_at(s, b / "z renamed.mp4")}};
  for (const auto& [before, after] : cases) {
    ASSERT_FALSE(after.is_null()) << before["file_path"];
    EXPECT_EQ(after["id"], before["id"]);
    EXPECT_EQ(after["tags"], "t" + std::to_string(before["id"].get<long>()));
    EXPECT_EQ(after["star_count"], 4);
    EXPECT_EQ(after["added_at"], before["added_at"]);
    EXPECT_EQ(after["filename"], fs::path(after["file_path"].get<std::string>()).filename().string());
  }
  EXPECT_EQ(videos(s).size(), 5u);
  EXPECT_FALSE(video_at(s, a / "c.mp4").is_null());
  EXPECT_FALSE(video_at(s, a / "c copy.mp4").is_null());

  // Nothing new: a rescan moves and adds nothing.
  const std::vector<std::string> again = scan(s);
  EXPECT_EQ(count_prefix(again, "移動を検出: "), 0u);
  EXPECT_EQ(again.back(), "■ スキャン終了！ 新規追加: 0件");
}

TEST(KeptWork, AmbiguousMovesAreNeverGuessed) {
  ServerUnderTest s;
  const fs::path v = s.scratch() / "V";
  // Two records of one size and time, both moved: two candidates on each side.
  put_file(v / "p.mp4", 20, 1'600'000'100);
  put_file(v / "q.mp4", 20, 1'600'000'100);
  // One record, two new files of its size and time.
  put_file(v / "r.mp4", 21, 1'600'000'200);
  // Two records of one size and time, one file still there: the other is the one candidate.
  put_file(v / "s.mp4", 22, 1'600'000'300);
  put_file(v / "t.mp4", 22, 1'600'000'300);
  // Same size, another microsecond: not the same file.
  put_file(v / "w.mp4", 23, 1'600'000'400);
  list_folders(s, {v});
  scan(s);
  ASSERT_EQ(videos(s).size(), 6u);
  const long s_id = video_at(s, v / "s.mp4")["id"];

  move_file(v / "p.mp4", v / "p2.mp4");
  move_file(v / "q.mp4", v / "q2.mp4");
  fs::remove(v / "r.mp4");
  put_file(v / "r1.mp4", 21, 1'600'000'200);
  put_file(v / "r2.mp4", 21, 1'600'000'200);
  move_file(v / "s.mp4", v / "s2.mp4");
  move_file(v / "w.mp4", v / "w2.mp4");
  write_file(v / "w2.mp4", std::string(23, 'v'));
  const timespec later[2] = {{1'600'000'400, 123457000}, {1'600'000'400, 123457000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (v / "w2.mp4").c_str(), later, 0), 0);
  const std::vector<std::string> lines = scan(s);

  EXPECT_EQ(count_prefix(lines, "移動を検出: "), 1u);
  EXPECT_EQ(lines.back(), "■ スキャン終了！ 新規追加: 5件");  // p2, q2, r1, r2, w2
  EXPECT_EQ(video_at(s, v / "s2.mp4")["id"], s_id);
  for (const char* kept : {"p.mp4", "q.mp4", "r.mp4", "t.mp4", "w.mp4"})
    EXPECT_FALSE(video_at(s, v / kept).is_null()) << kept;
  EXPECT_EQ(videos(s).size(), 11u);
}

}  // namespace
}  // namespace kestrava::testing
