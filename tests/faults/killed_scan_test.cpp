// A scan killed by SIGKILL halfway (held there by its own output, which the test stops
// reading): after a restart in the same working directory the database is sound, every batch
// committed before the kill is there and nothing else, and a new scan completes the catalogue.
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
  ServerOptions options;
  options.streams = ServerOptions::Streams::held_output;
  ServerUnderTest s(options);
  const fs::path folder = s.scratch() / "videos";
  for (std::size_t i = 0; i < kFiles; ++i) write_file(folder / ("d" + std::to_string(i / 1000)) / ("v" + std::to_string(i) + ".mp4"), "");
  ASSERT_EQ(s.post_json("/api/settings", R"({"video_dir":")" + folder.string() + R"(","thumb_size":640})")->status, 200);
  // The scan logs a line of some 55 bytes before committing each batch: with room for 2000
  // bytes of output it gets some 35 batches in and then waits, its batch gathered but not
  // committed, until the kill. It can never reach the end, which needs 100 such lines.
  s.hold_output(2000);
  ASSERT_EQ(s.get("/api/start-scan")->status, 200);

  // Counted through a connection of the test's own, while the scan goes on or waits.
  const auto stored = [&] { return static_cast<std::size_t>(std::stoul(sql_text("SELECT count(*) FROM videos", s.file("app.db")))); };
  std::size_t seen = 0;
  for (const auto deadline = std::chrono::steady_clock::now() + 120s;
       (seen = stored()) < kFiles / 4 && std::chrono::steady_clock::now() < deadline;)
    std::this_thread::sleep_for(2ms);
  ASSERT_GE(seen, kFiles / 4) << "the scan did not get several batches in";
  ::kill(s.pid(), SIGKILL);
  ASSERT_TRUE(s.wait_for_exit(5s));
  ASSERT_LT(seen, kFiles) << "the scan had ended before the kill";

  Relaunched again(s);
  auto c = again.client();
  const std::size_t kept = listed(*c);  // a transaction the kill cut would be rolled back by now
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
