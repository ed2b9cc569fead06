// The device of a listed folder (on Windows its volume's serial number) through the real
// program: a folder emptied on its own device stays reachable, one that is gone is not; run
// against the Linux build in `make test` and against kestrava.exe under Wine in
// `make test-windows`.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/log_wait.h"
#include "support/server_harness.h"
#include "support/test_env.h"

namespace kestrava::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

// The form in which the program sees a path of this machine: under Wine the Unix root is
// drive Z:.
std::string program_path(const fs::path& p) {
  std::string text = p.string();
  if (!testing_windows_build()) return text;
  for (char& c : text)
    if (c == '/') c = '\\';
  return "Z:" + text;
}

TEST(FolderIdentity, AFolderEmptiedOnItsOwnDeviceStaysReachableAndAGoneOneIsNotFound) {
  ServerUnderTest s;
  const fs::path kept = s.scratch() / "ライブラリ", unplugged = s.scratch() / "外付け";
  write_file(kept / "消した.mp4", "aaaa");
  write_file(unplugged / "b.mp4", "bbbb");
  const std::string folders = program_path(kept) + "\n" + program_path(unplugged);
  ASSERT_EQ(s.post_json("/api/settings", json{{"video_dir", folders}}.dump())->status, 200);
  s.get("/api/start-scan");
  ASSERT_TRUE(wait_for_log(s, "■ スキャン終了！ 新規追加: 2件", 30s)) << logs_of(s);

  fs::remove(kept / "消した.mp4");
  fs::rename(unplugged, s.scratch() / "away");
  const json preview = json::parse(s.get("/api/clean-ghosts/preview")->body);
  const json expected = json::parse(R"({"missing": 2, "unreachable": 1, "folders": [)"
                                    R"({"folder": )" + json(program_path(kept)).dump() +
                                    R"(, "reachable": true, "missing": 1, "reason": null, "unreadable": 0},)"
                                    R"({"folder": )" + json(program_path(unplugged)).dump() +
                                    R"(, "reachable": false, "missing": 1, "reason": "not_found", "unreadable": 0}]})");
  EXPECT_EQ(preview, expected);
}

}  // namespace
}  // namespace kestrava::testing
