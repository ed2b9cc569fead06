// The program with Japanese folder and file names through the real server: started from such a
// folder, a library under one, a delete of such a file, and the restart script's bytes. On
// Windows every such name must reach the system in its wide form; these cases run against
// the Linux build in `make test` and against kestrava.exe under Wine in `make test-windows`.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/log_wait.h"
#include "support/script_host.h"
#include "support/server_harness.h"
#include "support/test_env.h"

namespace kestrava::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

void make_clip(const fs::path& out, const std::string& codec) {
  fs::create_directories(out.parent_path());
  const std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=1 -c:v " +
                          codec + " -pix_fmt yuv420p '" + out.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

TEST(JapanesePaths, StartedFromAJapaneseFolderServesThePageAndItsFiles) {
  ServerOptions options;
  options.work_name = "作業フォルダー";
  ServerUnderTest s(ServerUnderTest::later, options);
  s.write_file("frontend/index.html", "<p>ページ</p>");
  s.write_file("frontend/app.js", "let x = 1;");
  s.start();
  auto page = s.get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, "<p>ページ</p>");
  auto script = s.get("/static/app.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->status, 200);
  EXPECT_EQ(script->body, "let x = 1;");
  // The database and the thumbnail folder are made in that folder.
  EXPECT_TRUE(fs::is_regular_file(s.workdir() / "app.db"));
  EXPECT_TRUE(fs::is_directory(s.workdir() / "thumbnails"));
}

TEST(JapanesePaths, ALibraryUnderAJapaneseFolderIsScannedListedThumbnailedAndPlayed) {
  // The working directory has a Japanese name too: OpenCV writes the thumbnails below it by
  // their relative ASCII names (it opens them through the ANSI code page on Windows).
  ServerOptions options;
  options.work_name = "カタログ置き場";
  ServerUnderTest s(options);
  const fs::path library = s.scratch() / "動画ライブラリ";
  const fs::path summer = library / "夏の旅行.mp4";
  const fs::path fireworks = library / "花火 大会" / "夜空の花火.mkv";
  make_clip(summer, "libx264");
  make_clip(fireworks, "mpeg4");

  auto saved = s.post_json("/api/settings", json{{"video_dir", program_path(library)}}.dump());
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->status, 200) << saved->body;
  s.get("/api/start-scan");
  ASSERT_TRUE(wait_for_log(s, "■ スキャン終了！ 新規追加: 2件", 30s)) << logs_of(s);

  auto listed = json::parse(s.get("/api/videos")->body);
  ASSERT_EQ(listed.size(), 2u);
  std::map<std::string, json> by_name;
  for (const auto& v : listed) by_name[v["filename"].get<std::string>()] = v;
  ASSERT_TRUE(by_name.count("夏の旅行.mp4") && by_name.count("夜空の花火.mkv")) << listed.dump();
  EXPECT_EQ(by_name["夏の旅行.mp4"]["file_path"], program_path(summer));
  EXPECT_EQ(by_name["夜空の花火.mkv"]["file_path"], program_path(fireworks));

  s.get("/api/start-thumbnails");
  ASSERT_TRUE(wait_for_log(s, "■ サムネイル生成処理を終了しました。", 60s)) << logs_of(s);
  for (const auto& v : json::parse(s.get("/api/videos")->body)) {
    const std::string id = std::to_string(v["id"].get<std::int64_t>());
    EXPECT_TRUE(v["has_thumbnail"].get<bool>()) << v.dump() << "\n" << s.get("/api/logs")->body;
    EXPECT_TRUE(fs::is_regular_file(s.workdir() / "thumbnails" / (id + ".jpg"))) << id;
    EXPECT_TRUE(fs::is_regular_file(s.workdir() / "thumbnails" / (id + "_1.jpg"))) << id;
  }

  // The playlist holds the Japanese paths as UTF-8, one per line. Handing it to a player
  // needs a file association, which a bare test system lacks: its reply is not checked.
  const json ids = {by_name["夏の旅行.mp4"]["id"], by_name["夜空の花火.mkv"]["id"]};
  s.post_json("/api/play_multiple", json{{"video_ids", ids}, {"mode", "playlist"}}.dump());
  const std::string eol = testing_windows_build() ? "\r\n" : "\n";
  EXPECT_EQ(read_file(s.workdir() / "temp_playlist.m3u8"),
            "#EXTM3U" + eol + program_path(summer) + eol + program_path(fireworks) + eol);
}

TEST(JapanesePaths, DeletingAJapaneseNamedFileRemovesItFromDisk) {
  ServerUnderTest s;
  const fs::path library = s.scratch() / "削除テスト";
  const fs::path doomed = library / "消える動画.mp4";
  const fs::path kept = library / "残る動画.mp4";
  make_clip(doomed, "libx264");
  make_clip(kept, "libx264");
  s.post_json("/api/settings", json{{"video_dir", program_path(library)}}.dump());
  s.get("/api/start-scan");
  ASSERT_TRUE(wait_for_log(s, "■ スキャン終了！ 新規追加: 2件", 30s));

  json doomed_id;
  for (const auto& v : json::parse(s.get("/api/videos")->body))
    if (v["filename"] == "消える動画.mp4") doomed_id = v["id"];
  ASSERT_FALSE(doomed_id.is_null());
  auto r = s.post_json("/api/videos/delete", json{{"video_ids", {doomed_id}}}.dump());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, R"({"status":"success"})");
  EXPECT_FALSE(fs::exists(doomed)) << "the record is gone, so the file must be gone too";
  EXPECT_TRUE(fs::exists(kept));
  const auto listed = json::parse(s.get("/api/videos")->body);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["filename"], "残る動画.mp4");
}

// The restart's own test covers the script's text with a chosen start path; on Windows the
// start path is the program's own, and Windows Script Host must read it back as it is: from a
// Japanese or an emoji folder the script is UTF-16LE after its mark, from an ASCII folder it
// keeps its ASCII bytes. (Running the script needs WScript.Sleep and a script host that reads
// UTF-16, which Wine's lacks: the bytes are what is judged.)
TEST(JapanesePaths, TheRestartScriptOfAProgramInAnyFolderReadsBackAsItsStartPath) {
  if (!testing_windows_build())
    GTEST_SKIP() << "the start path of a Windows program: LifetimeApi covers the restart on this system";
  for (const char* name : {"キャッシュ 置き場", "動画 😀 𠮷", "plain folder"}) {
    ServerUnderTest s(ServerUnderTest::later);
    const fs::path folder = s.scratch() / name;
    fs::create_directories(folder);
    const fs::path source = fs::path(program_under_test()).parent_path();
    for (const auto& entry : fs::directory_iterator(source))
      if (entry.is_regular_file()) fs::copy_file(entry.path(), folder / entry.path().filename());
    s.options().program = (folder / fs::path(program_under_test()).filename()).string();
    s.start();
    s.get("/api/restart");
    ASSERT_TRUE(s.wait_for_exit(20s).has_value()) << name;
    const std::string bytes = read_file(s.workdir() / "temp_restart.vbs");
    const std::string text = "WScript.Sleep 3000\r\nSet ws = CreateObject(\"WScript.Shell\")\r\nws.run \"\"\"" +
                             program_path(s.options().program) + "\"\"\", 0\r\n";
    EXPECT_EQ(script_host_text(bytes), text) << name;
    EXPECT_EQ(bytes.starts_with("\xFF\xFE"), std::string(name) != "plain folder") << name;
  }
}

}  // namespace
}  // namespace kestrava::testing
