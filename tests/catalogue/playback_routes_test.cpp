// Playback and reveal: counters, the playlist file's bytes, the calls to the desktop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>

#include "catalogue/playback_routes.h"
#include "common/reply.h"
#include "support/catalogue_fixture.h"
#include "support/fake_desktop.h"
#include "support/test_env.h"

namespace kestrava {
namespace {

namespace fs = std::filesystem;
using testing::add_video;
using testing::stored;
using testing::write_file;

// Runs the play and reveal handlers on records in a temporary directory, with a fake desktop that
// notes each call. A record made by existing() has its file on disk, while a bare add_video() with
// an unwritten path stands for a file that is gone. The handlers are expected to commit the
// counters first and then call the desktop, either once with the playlist file or once per path.
// Two desktops defined below replace the fake where timing matters: one reads the counters at the
// moment of opening, the other holds its first call.
class Playback : public ::testing::Test {
 protected:
  testing::TempWorkdir wd;

  std::int64_t existing(const std::string& name) {
    write_file(wd.file(name), "v");
    return add_video(wd.file(name));
  }
  std::string playlist() const { return testing::read_file(wd.file("temp_playlist.m3u8")); }
};

TEST_F(Playback, PlayOneCountsThenOpens) {
  // The blank, semicolon and $(x) must reach the desktop as they are, in one argument.
  auto id = existing("a b;$(x).mp4");
  EXPECT_EQ(play_video(wd.ctx(), id), Json::object({{"status", "playing"}}));
  EXPECT_EQ(stored(id)->play_count, 1);
  auto calls = wd.desktop.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].what, "open_path");
  EXPECT_EQ(calls[0].arg, wd.file("a b;$(x).mp4"));
}

TEST_F(Playback, PlayOneErrors) {
  auto missing = add_video(wd.file("gone.mp4"));
  EXPECT_EQ(play_video(wd.ctx(), 999), error_reply("DBに存在しません。"));
  EXPECT_EQ(play_video(wd.ctx(), missing), error_reply("ファイルが見つかりません。"));
  EXPECT_EQ(stored(missing)->play_count, 0);

  auto id = existing("a.mp4");
  // The fake's next call fails with this text, which the reply carries after its own prefix.
  wd.desktop.next_error = "no player";
  EXPECT_EQ(play_video(wd.ctx(), id), error_reply("再生エラー: no player"));
  EXPECT_EQ(stored(id)->play_count, 1);  // counted all the same
}

TEST_F(Playback, PlaylistListsPlayableRecordsInIdOrder) {
  auto a = existing("a.mp4");
  auto b = existing("b.mp4");
  auto gone = add_video(wd.file("gone.mp4"));
  fs::create_directory(wd.file("folder"));
  auto dir = add_video(wd.file("folder"));  // a directory counts as playable
  // Five ids become three entries: the second b is dropped, gone has no file, and the rest are
  // sorted to a, b, folder. The mode "Windows" with a capital is not "windows", so a playlist is
  // written.
  auto reply = play_multiple_videos(wd.ctx(), {{dir, b, gone, a, b}, "Windows"});
  EXPECT_EQ(reply, Json::object({{"status", "playing"}, {"count", 3}}));
  EXPECT_EQ(playlist(), "#EXTM3U\n" + wd.file("a.mp4") + "\n" + wd.file("b.mp4") + "\n" + wd.file("folder") + "\n");
  // The id was sent twice but counts as one play.
  EXPECT_EQ(stored(b)->play_count, 1);
  EXPECT_EQ(stored(gone)->play_count, 0);
  auto calls = wd.desktop.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].arg, fs::absolute(wd.file("temp_playlist.m3u8")).string());
}

TEST_F(Playback, APathWithALineBreakGoesIntoThePlaylistAsOneFileUri) {
  // Written as it is, "two\nlines.mp4" would give the player two entries of which neither is
  // the file; a name could bring in a URL of its own that way.
  auto tricky = existing("a b;$(x) 'q'.mp4");
  // The percent sign is encoded as well, as %25, since a bare one in a URI would read as the start
  // of an escape.
  auto broken = existing("two\nlines%.mp4");
  // A carriage return counts as a line break too, and the relative path has to become absolute to
  // fit in a file URI.
  write_file(wd.file("rel\r.mp4"), "v");
  auto relative = add_video("rel\r.mp4");  // against the working directory
  ASSERT_EQ(play_multiple_videos(wd.ctx(), {{tricky, broken, relative}, "playlist"}),
            Json::object({{"status", "playing"}, {"count", 3}}));
  const std::string dir = fs::absolute(wd.path()).generic_string();
  ASSERT_EQ(dir.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~/"),
            std::string::npos) << dir;  // so that the URIs below hold it unencoded
  EXPECT_EQ(playlist(), "#EXTM3U\n" + wd.file("a b;$(x) 'q'.mp4") + "\n" + "file://" + dir +
                            "/two%0Alines%25.mp4\n" + "file://" + dir + "/rel%0D.mp4\n");
}

// Looks at the stored counters each time the player is started.
class CountersAtOpen : public Desktop {
 public:
  explicit CountersAtOpen(std::vector<std::int64_t> ids) : ids_(std::move(ids)) {}
  OsError open_path(const std::string&) override {
    std::vector<std::int64_t> counts;
    // A null counter would show as -1 and so differ from a real 0.
    for (auto id : ids_) counts.push_back(stored(id)->play_count.value_or(-1));
    seen.push_back(counts);
    return std::nullopt;
  }
  void open_url(const std::string&) override {}
  OsError reveal(const std::string&) override { return std::nullopt; }
  FolderChoice choose_folder(const std::string&) override { return {}; }
  std::vector<std::vector<std::int64_t>> seen;

 private:
  std::vector<std::int64_t> ids_;
};

TEST_F(Playback, CountersAreCommittedBeforeThePlayerStarts) {
  auto a = existing("a.mp4");
  auto b = existing("b.mp4");
  CountersAtOpen counters({a, b});
  const Context ctx{wd.db(), counters, wd.clock, wd.tasks, wd.completed_sets, wd.places};
  play_video(ctx, a);
  play_multiple_videos(ctx, {{a, b}, "playlist"});
  play_multiple_videos(ctx, {{b, a}, "windows"});
  using Seen = std::vector<std::vector<std::int64_t>>;
  EXPECT_EQ(counters.seen, (Seen{{1, 0}, {2, 1}, {3, 2}, {3, 2}}));
}

// An opener that waits for its player, as xdg-open does under a bare window manager: the
// first call is held until the test lets it go.
class HeldOpener : public testing::FakeDesktop {
 public:
  OsError open_path(const std::string& path) override {
    // exchange returns true to one caller only, even with two threads here at once. That matters
    // because a second set_value on the promise would throw.
    if (first_.exchange(false)) {
      entered_.set_value();
      // The limit lets the thread end even if release() is never called, so a failed assertion
      // cannot hang the run.
      released_.wait_for(std::chrono::seconds(10));
    }
    return FakeDesktop::open_path(path);
  }
  // Can be called once per object, because get_future throws the second time.
  bool entered() { return entered_.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready; }
  void release() { release_.set_value(); }

 private:
  std::atomic<bool> first_{true};
  std::promise<void> entered_;
  std::promise<void> release_;
  // Must stay below release_: members are initialised in the order of their declaration, and this
  // one takes its future from that promise.
  std::shared_future<void> released_ = release_.get_future().share();
};

TEST_F(Playback, APlaylistWaitingForItsPlayerHoldsNoLaterPlaylist) {
  auto a = existing("a.mp4");
  auto b = existing("b.mp4");
  HeldOpener opener;
  const Context ctx{wd.db(), opener, wd.clock, wd.tasks, wd.completed_sets, wd.places};
  auto first = std::async(std::launch::async, [&] { return play_multiple_videos(ctx, {{a}, "playlist"}); });
  ASSERT_TRUE(opener.entered());
  auto second = std::async(std::launch::async, [&] { return play_multiple_videos(ctx, {{b}, "playlist"}); });
  const bool second_done = second.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  opener.release();
  EXPECT_TRUE(second_done) << "the second playlist waited for the first one's player";
  EXPECT_EQ(first.get(), Json::object({{"status", "playing"}, {"count", 1}}));
  EXPECT_EQ(second.get(), Json::object({{"status", "playing"}, {"count", 1}}));
  EXPECT_EQ(opener.calls().size(), 2u);
  EXPECT_NE(playlist().find("b.mp4"), std::string::npos);
}

TEST_F(Playback, WindowsModeOpensEachPath) {
  auto a = existing("a.mp4");
  auto b = existing("b.mp4");
  // The ids are sent as b, a but the paths are opened in id order, a then b, and no playlist file
  // is written.
  EXPECT_EQ(play_multiple_videos(wd.ctx(), {{b, a}, "windows"}), Json::object({{"status", "playing_windows"}, {"count", 2}}));
  auto calls = wd.desktop.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].arg, wd.file("a.mp4"));
  EXPECT_EQ(calls[1].arg, wd.file("b.mp4"));
  EXPECT_FALSE(fs::exists(wd.file("temp_playlist.m3u8")));
}

TEST_F(Playback, PlayMultipleErrors) {
  auto gone = add_video(wd.file("gone.mp4"));
  // An empty list and an unknown id get the same answer; a known record whose file is gone gets a
  // different one.
  EXPECT_EQ(play_multiple_videos(wd.ctx(), {{}, "playlist"}), error_reply("動画が見つかりません。"));
  EXPECT_EQ(play_multiple_videos(wd.ctx(), {{555}, "playlist"}), error_reply("動画が見つかりません。"));
  EXPECT_EQ(play_multiple_videos(wd.ctx(), {{gone}, "playlist"}), error_reply("再生可能なファイルが見つかりません。"));
  auto a = existing("a.mp4");
  wd.desktop.next_error = "boom";
  EXPECT_EQ(play_multiple_videos(wd.ctx(), {{a}, "playlist"}), error_reply("再生エラー: boom"));
  EXPECT_EQ(stored(a)->play_count, 1);
}

TEST_F(Playback, RevealChangesNoRecord) {
  auto id = existing("a.mp4");
  auto gone = add_video(wd.file("gone.mp4"));
  EXPECT_EQ(open_folder(wd.ctx(), id), success_reply());
  EXPECT_EQ(open_folder(wd.ctx(), gone), error_reply("ファイルが見つかりません。"));
  // An unknown id is answered like a missing file here, whereas play_video has a message of its
  // own for it.
  EXPECT_EQ(open_folder(wd.ctx(), 12345), error_reply("ファイルが見つかりません。"));
  EXPECT_EQ(stored(id)->play_count, 0);
  auto calls = wd.desktop.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].what, "reveal");
  EXPECT_EQ(calls[0].arg, wd.file("a.mp4"));
}

}  // namespace
}  // namespace kestrava
