// The play routes and the reveal through the real program, with a fake xdg-open on PATH:
// one call per path opened, the path its only argument, however its name is made.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/raw_sql.h"
#include "support/server_harness.h"
#include "support/test_env.h"

namespace kestrava::testing {
namespace {

using namespace std::chrono_literals;

std::string sql_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// The calls of a fake that records each call as "argc=N" and its arguments, each ended by a
// NUL, so that an argument with a line break stays one argument.
std::vector<std::vector<std::string>> calls_in(const std::string& record) {
  std::vector<std::string> fields;
  for (std::size_t start = 0, end; (end = record.find('\0', start)) != std::string::npos; start = end + 1)
    fields.push_back(record.substr(start, end - start));
  std::vector<std::vector<std::string>> calls;
  for (std::size_t i = 0; i < fields.size();) {
    const std::size_t argc = std::stoul(fields[i].substr(5));
    calls.emplace_back(fields.begin() + static_cast<std::ptrdiff_t>(i + 1),
                       fields.begin() + static_cast<std::ptrdiff_t>(i + 1 + argc));
    i += 1 + argc;
  }
  return calls;
}

TEST(PlaybackApi, EachPathIsOneArgumentOfOneCall) {
  ServerUnderTest s;
  ASSERT_TRUE(s.wait_for_xdg_open_calls(1, 15s));  // the browser, at start
  const std::string record = s.scratch().string() + "/calls";
  s.write_fake("xdg-open", "{ printf 'argc=%s\\0' \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } >> '" +
                               record + "'\n");

  const std::string dir = s.scratch().string() + "/My Videos";
  const std::string tricky = dir + "/a \"b\" 'c'; d $(touch pwned) `touch pwned`.mp4";
  const std::string broken = dir + "/two\nlines.mp4";
  write_file(tricky, "v");
  write_file(broken, "v");
  sql_exec("INSERT INTO videos (id, file_path, play_count, comment3) VALUES (1, " + sql_quote(tricky) +
               ", 0, ''), (2, " + sql_quote(broken) + ", 0, ''), (3, " + sql_quote(dir + "/gone.mp4") + ", 0, '')",
           s.file("app.db"));

  auto play = s.get("/api/play/1");
  ASSERT_TRUE(play);
  EXPECT_EQ(play->body, R"({"status":"playing"})");
  auto each = s.post_json("/api/play_multiple", R"({"video_ids":[2,3,1,2],"mode":"windows"})");
  ASSERT_TRUE(each);
  EXPECT_EQ(each->body, R"({"status":"playing_windows","count":2})");
  auto list = s.post_json("/api/play_multiple", R"({"video_ids":[2,1]})");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->body, R"({"status":"playing","count":2})");
  auto reveal = s.post_json("/api/videos/2/open_folder", "");
  ASSERT_TRUE(reveal);
  EXPECT_EQ(reveal->body, R"({"status":"success"})");

  using Calls = std::vector<std::vector<std::string>>;
  EXPECT_EQ(calls_in(read_file(record)),
            (Calls{{tricky}, {tricky}, {broken}, {s.file("temp_playlist.m3u8")}, {dir}}));
  EXPECT_EQ(read_file(s.file("temp_playlist.m3u8")),
            "#EXTM3U\n" + tricky + "\nfile://" + s.scratch().string() + "/My%20Videos/two%0Alines.mp4\n");
  EXPECT_EQ(sql_text("SELECT group_concat(play_count) FROM (SELECT play_count FROM videos ORDER BY id)", s.file("app.db")), "3,2,0");
  EXPECT_FALSE(std::filesystem::exists(s.file("pwned")));
  EXPECT_FALSE(std::filesystem::exists(dir + "/pwned"));
}

TEST(PlaybackApi, ThePlayerHoldsNoDescriptorOfTheServer) {
  ServerUnderTest s;
  ASSERT_TRUE(s.wait_for_xdg_open_calls(1, 15s));
  // `ls` lists its own handle on the directory too, as the lowest free number: 3 when the
  // fake was given nothing beyond the standard three (not the request's socket, say).
  const std::string fds = s.scratch().string() + "/fds";
  s.write_fake("xdg-open", "/bin/ls /proc/self/fd > '" + fds + "'");
  write_file(s.scratch() / "a.mp4", "v");
  sql_exec("INSERT INTO videos (id, file_path, play_count, comment3) VALUES (1, " +
               sql_quote((s.scratch() / "a.mp4").string()) + ", 0, '')",
           s.file("app.db"));
  auto play = s.get("/api/play/1");
  ASSERT_TRUE(play);
  EXPECT_EQ(play->body, R"({"status":"playing"})");
  EXPECT_EQ(read_file(fds), "0\n1\n2\n3\n");
}

TEST(PlaybackApi, AnOpenerWaitingForItsPlayerHoldsNoLaterPlaylist) {
  ServerUnderTest s;
  ASSERT_TRUE(s.wait_for_xdg_open_calls(1, 15s));
  // The first opener waits (20 s at most) until the test lets it go, as xdg-open waits for the
  // player under a bare window manager; later ones return at once.
  const std::string waiting = s.scratch().string() + "/waiting";
  const std::string go = s.scratch().string() + "/go";
  s.write_fake("xdg-open", "[ -e '" + waiting + "' ] && exit 0\n: > '" + waiting + "'\n"
                           "n=0; while [ ! -e '" + go + "' ] && [ $n -lt 1000 ]; do /bin/sleep 0.02; n=$((n+1)); done");
  write_file(s.scratch() / "a.mp4", "v");
  sql_exec("INSERT INTO videos (id, file_path, play_count, comment3) VALUES (1, " +
               sql_quote((s.scratch() / "a.mp4").string()) + ", 0, '')",
           s.file("app.db"));
  const std::string body = R"({"video_ids":[1]})";
  auto first = std::async(std::launch::async, [&] { return s.new_client()->Post("/api/play_multiple", body, "application/json"); });
  for (int i = 0; i < 500 && !std::filesystem::exists(waiting); ++i) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(std::filesystem::exists(waiting));
  auto client = s.new_client();
  client->set_read_timeout(10);
  auto second = client->Post("/api/play_multiple", body, "application/json");
  write_file(go, "");
  ASSERT_TRUE(second) << "the second playlist waited for the first one's player";
  EXPECT_EQ(second->body, R"({"status":"playing","count":1})");
  auto first_reply = first.get();
  ASSERT_TRUE(first_reply);
  EXPECT_EQ(first_reply->body, R"({"status":"playing","count":1})");
}

}  // namespace
}  // namespace kestrava::testing
