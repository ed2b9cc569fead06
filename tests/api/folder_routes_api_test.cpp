// The folders a new user meets before any scan, through the real program: the first scan's
// suggestion (the user's videos folder where the stored list names nothing that is there),
// the check of a folder list the settings dialog holds, and the line a scan adds when no
// listed folder was there, which the page shows in the scan's toast.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/log_wait.h"
#include "support/server_harness.h"
#include "support/test_env.h"

namespace kestrava::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

json get_json(ServerUnderTest& s, const std::string& target) { return json::parse(s.get(target)->body); }

json post(ServerUnderTest& s, const std::string& target, const json& body) {
  return json::parse(s.post_json(target, body.dump())->body);
}

void save_folders(ServerUnderTest& s, const std::string& text) {
  ASSERT_EQ(post(s, "/api/settings", {{"video_dir", text}})["status"], "success");
}

// A home folder below the test's scratch, with the folders named in `made` below it, and an
// XDG user-directory file naming `xdg_videos` ("$HOME/…") when given.
struct Home {
  fs::path path;
  std::optional<std::string> xdg_videos;
  std::vector<std::string> made;
};

ServerOptions with_home(const Home& home) {
  fs::create_directories(home.path);
  for (const std::string& name : home.made) fs::create_directories(home.path / name);
  if (home.xdg_videos) {
    fs::create_directories(home.path / ".config");
    std::ofstream(home.path / ".config" / "user-dirs.dirs") << "XDG_VIDEOS_DIR=\"" << *home.xdg_videos << "\"\n";
  }
  ServerOptions options;
  options.env = {{"HOME", home.path.string()}, {"XDG_CONFIG_HOME", std::nullopt}};
  return options;
}

TEST(FolderSuggestion, TheUsersVideosFolderStandsInForAStoredListThatNamesNothingThere) {
  if (testing_windows_build()) GTEST_SKIP() << "HOME and the XDG user directories are the POSIX build's";
  const bool xdg = std::system("command -v xdg-user-dir >/dev/null 2>&1") == 0;
  struct Case {
    const char* what;
    std::optional<std::string> xdg_videos;
    std::vector<std::string> made;
    std::string expected;  // below the home folder; empty: no suggestion
  };
  const std::vector<Case> cases = {
      {"~/Videos", std::nullopt, {"Videos"}, "Videos"},
      {"no videos folder at all", std::nullopt, {}, ""},
      {"the XDG file names another folder", "$HOME/映像", {"映像", "Videos"}, "映像"},
      {"the XDG file names a folder that is not there", "$HOME/gone", {"Videos"}, "Videos"},
      {"the XDG file names the home folder itself", "$HOME/", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.xdg_videos && !xdg) continue;  // the tool is not installed here: ~/Videos is all there is
    const fs::path root = fs::path(::testing::TempDir()) / ("kestrava-home-" + std::to_string(::getpid()));
    fs::remove_all(root);
    ServerUnderTest s(with_home({root / "ホーム", c.xdg_videos, c.made}));
    // The stored list keeps its default, which names no folder here; the route answers it as before.
    EXPECT_EQ(get_json(s, "/api/settings")["video_dir"], "C:\\Videos");
    const json reply = get_json(s, "/api/folder-suggestion");
    if (c.expected.empty()) {
      EXPECT_EQ(reply, json::parse(R"({"folder": "", "source": "none"})"));
    } else {
      EXPECT_EQ(reply["source"], "videos");
      EXPECT_EQ(fs::path(reply["folder"].get<std::string>()).lexically_normal(),
                (root / "ホーム" / c.expected).lexically_normal());
    }
    fs::remove_all(root);
  }
}

TEST(FolderSuggestion, AListedFolderThatIsThereComesFirst) {
  ServerUnderTest s;
  fs::create_directories(s.scratch() / "here");
  save_folders(s, program_path(s.scratch() / "missing") + "\n" + program_path(s.scratch() / "here"));
  EXPECT_EQ(get_json(s, "/api/folder-suggestion"),
            json({{"folder", program_path(s.scratch() / "here")}, {"source", "listed"}}));
}

TEST(FolderSuggestion, WindowsNamesTheUsersVideosKnownFolder) {
  if (!testing_windows_build()) GTEST_SKIP() << "the Videos known folder is the Windows build's";
  ServerUnderTest s;
  const json reply = get_json(s, "/api/folder-suggestion");
  EXPECT_EQ(reply["source"], "videos") << reply.dump();
  EXPECT_FALSE(reply["folder"].get<std::string>().empty()) << reply.dump();
}

TEST(FolderCheck, TellsEachListedFolderThatIsNotThereAndWhy) {
  ServerUnderTest s;
  const fs::path dir = s.scratch();
  fs::create_directories(dir / "動画");
  write_file(dir / "file.mp4", "x");
  const std::string text = "\"" + program_path(dir / "動画") + "\"\r\n" + program_path(dir / "missing") + ", " +
                           program_path(dir / "file.mp4") + "\n\n";
  const json reply = post(s, "/api/folders/check", {{"video_dir", text}});
  ASSERT_EQ(reply["folders"].size(), 3u) << reply.dump();
  const std::vector<std::pair<fs::path, std::string>> expected = {
      {dir / "動画", "ok"}, {dir / "missing", "not_found"}, {dir / "file.mp4", "not_folder"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const json& f = reply["folders"][i];
    SCOPED_TRACE(f.dump());
    EXPECT_EQ(f["folder"], program_path(expected[i].first));
    EXPECT_EQ(f["state"], expected[i].second);
    EXPECT_EQ(f["reason"].is_null(), expected[i].second == "ok");
  }
  // Nothing is saved by a check; a body without the text is refused.
  EXPECT_EQ(get_json(s, "/api/settings")["video_dir"], "C:\\Videos");
  EXPECT_EQ(s.post_json("/api/folders/check", "{}")->status, 422);
}

TEST(FolderCheck, AFolderTheProgramMayNotListIsUnreadableWithTheSystemsReason) {
  if (testing_windows_build()) GTEST_SKIP() << "access rights of mode bits are the POSIX build's";
  if (geteuid() == 0) {
    // The superuser lists a mode-000 folder: the server started below runs without the
    // capabilities that override access rights (the bounding set is inherited by the program).
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
      if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0)
        GTEST_SKIP() << "access rights cannot be made binding for the server: " << std::strerror(errno);
  }
  ServerUnderTest s;
  const fs::path locked = s.scratch() / "locked";
  fs::create_directories(locked);
  fs::permissions(locked, fs::perms::none);
  const json reply = post(s, "/api/folders/check", {{"video_dir", locked.string()}});
  fs::permissions(locked, fs::perms::owner_all);
  ASSERT_EQ(reply["folders"].size(), 1u) << reply.dump();
  EXPECT_EQ(reply["folders"][0]["state"], "unreadable");
  EXPECT_EQ(reply["folders"][0]["reason"], std::strerror(EACCES));
}

// The lines of one scan, from its start line to its end line, without their stamps.
std::vector<std::string> scan_lines(ServerUnderTest& s) {
  EXPECT_EQ(get_json(s, "/api/start-scan")["message"], "開始しました");
  EXPECT_TRUE(wait_for_log(s, "■ スキャン終了！ 新規追加: 0件", 20s));
  std::vector<std::string> lines;
  const json logs = get_json(s, "/api/logs");
  for (const json& line : logs["logs"]) {
    const std::string text = line.get<std::string>();
    lines.push_back(text.substr(text.find("] ") + 2));
  }
  return lines;
}

TEST(ScanWithoutFolders, SaysSoBeforeItsEndLineWhenNoListedFolderWasThere) {
  ServerUnderTest s;
  const std::string a = program_path(s.scratch() / "a"), b = program_path(s.scratch() / "b");
  save_folders(s, a + "\n" + b);
  const std::vector<std::string> lines = scan_lines(s);
  EXPECT_EQ(lines, (std::vector<std::string>{"▶ スキャンを開始します...", "⚠️ スキップ: フォルダが見つかりません -> " + a,
                                                     "⚠️ スキップ: フォルダが見つかりません -> " + b,
                                                     "  スキャンするフォルダが見つかりません: " + a + ", " + b,
                                                     "■ スキャン終了！ 新規追加: 0件"}));
}

TEST(ScanWithoutFolders, OneFolderThereIsAScanThatFoundItsFolders) {
  ServerUnderTest s;
  fs::create_directories(s.scratch() / "empty");
  const std::string a = program_path(s.scratch() / "a"), found = program_path(s.scratch() / "empty");
  save_folders(s, a + "\n" + found);
  const std::vector<std::string> lines = scan_lines(s);
  EXPECT_EQ(lines, (std::vector<std::string>{"▶ スキャンを開始します...", "⚠️ スキップ: フォルダが見つかりません -> " + a,
                                                     "📁 検索中: " + found, "■ スキャン終了！ 新規追加: 0件"}));
}

}  // namespace
}  // namespace kestrava::testing
