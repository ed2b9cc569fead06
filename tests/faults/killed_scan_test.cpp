// A scan killed by SIGKILL halfway: after a restart in the same working directory the
// database is sound, every batch committed before the kill is there and nothing else, and a
// new scan completes the catalogue.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "faults/relaunch.h"
#include "support/raw_sql.h"
#include "support/server_harness.h"
#include "support/test_env.h"

namespace kestrava::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Not a multiple of the batch of 100: a catalogue holding them all tells a finished scan
// from one that was cut short.
constexpr std::size_t kFiles = 10'050;

std::size_t listed(httplib::Client& c) {
  auto r = c.Get("/api/videos");
  return r && r->status == 200 ? nlohmann::json::parse(r->body).size() : 0;
}

TEST(KilledScan, CommittedBatchesSurviveAndANewScanCompletesTheCatalogue) {
  ServerUnderTest s;
  const fs::path folder = s.scratch() / "videos";
  for (std::size_t i = 0; i < kFiles; ++i) write_file(folder / ("d" + std::to_string(i / 1000)) / ("v" + std::to_string(i) + ".mp4"), "");
  ASSERT_EQ(s.post_json("/api/settings", R"({"video_dir":")" + folder.string() + R"(","thumb_size":640})")->status, 200);
  ASSERT_EQ(s.get("/api/start-scan")->status, 200);

  std::size_t seen = 0;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // Several batches in, well before the end. Counted through a connection of the test's own:
  // a listing takes long enough (under a sanitizer, say) for the scan to end meanwhile.
  const auto stored = [&] { return static_cast<std::size_t>(std::stoul(sql_text("SELECT count(*) FROM videos", s.file("app.db")))); };
  while ((seen = stored()) < kFiles / 4 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(2ms);
  ::kill(s.pid(), SIGKILL);
  ASSERT_TRUE(s.wait_for_exit(5s));
  ASSERT_GE(seen, kFiles / 4) << "the scan did not get far in time";
  ASSERT_LT(seen, kFiles) << "the scan had ended before the kill";

  Relaunched again(s);
  auto c = again.client();
  const std::size_t kept = listed(*c);  // the first use also rolls back the cut transaction
  EXPECT_EQ(sql_text("PRAGMA integrity_check", s.file("app.db")), "ok");
  EXPECT_EQ(kept % 100, 0u) << kept;
  EXPECT_GE(kept, seen);
  EXPECT_LT(kept, kFiles);

  ASSERT_EQ(c->Get("/api/start-scan")->status, 200);
  const std::string end_line = "■ スキャン終了！ 新規追加: " + std::to_string(kFiles - kept) + "件";
  bool ended = false;
  for (auto until = std::chrono::steady_clock::now() + 60s; !ended && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(50ms);
    ended = c->Get("/api/logs")->body.find(end_line) != std::string::npos;
  }
  ASSERT_TRUE(ended) << end_line;
  EXPECT_EQ(listed(*c), kFiles);
  EXPECT_EQ(sql_text("SELECT COUNT(DISTINCT file_path) FROM videos", s.file("app.db")), std::to_string(kFiles));
  EXPECT_EQ(sql_text("PRAGMA integrity_check", s.file("app.db")), "ok");
}

}  // namespace
}  // namespace kestrava::testing
