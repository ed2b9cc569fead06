// Everything at once for a bounded while: scans over a growing folder, thumbnail generation,
// bulk tag edits from two threads (on different records) and listings from two more. No request may fail (a 500
// would be a database busy wait beyond its budget), and nothing may be lost: every file ends
// up registered once, every tag that was added and not removed is there.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/server_harness.h"
#include "support/test_env.h"

namespace kestrava::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kRunFor = 10s;

// Failed requests, as "{what}: {status or error}", from every thread.
class Failures {
 public:
  // True when `r` is a 200 reply; records it otherwise.
  bool check(const std::string& what, const httplib::Result& r) {
    if (r && r->status == 200) return true;
    std::lock_guard<std::mutex> lock(mu_);
    list_.push_back(what + ": " + (r ? std::to_string(r->status) + " " + r->body : httplib::to_string(r.error())));
    return false;
  }
  std::vector<std::string> list() {
    std::lock_guard<std::mutex> lock(mu_);
    return list_;
  }

 private:
  std::mutex mu_;
  std::vector<std::string> list_;
};

std::vector<std::string> tags_of(const nlohmann::json& video) {
  std::vector<std::string> out;
  const std::string text = video["tags"].is_string() ? video["tags"].get<std::string>() : "";
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    std::string item = text.substr(start, comma - start);
    item.erase(0, item.find_first_not_of(' '));
    item.erase(item.find_last_not_of(' ') + 1);
    if (!item.empty()) out.push_back(item);
    start = comma + 1;
  }
  return out;
}

std::string id_list(const std::vector<std::int64_t>& ids) {
  std::string out = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) out += (i ? "," : "") + std::to_string(ids[i]);
  return out + "]";
}

TEST(ConcurrentLoad, NoRequestFailsAndNothingIsLost) {
  ServerUnderTest s;
  const fs::path folder = s.scratch() / "videos";
  for (int i = 0; i < 3000; ++i) write_file(folder / ("d" + std::to_string(i / 500)) / ("v" + std::to_string(i) + ".mp4"), "");
  for (int i = 0; i < 3; ++i) {
    const std::string clip = (folder / ("clip" + std::to_string(i) + ".mp4")).string();
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=10:duration=1 '" + clip + "'").c_str()), 0);
  }
  ASSERT_EQ(s.post_json("/api/settings", R"({"video_dir":")" + folder.string() + R"(","thumb_size":160})")->status, 200);

  Failures failures;
  std::atomic<bool> stop{false};
  std::atomic<int> files_added{0};
  std::mutex tags_mu;
  std::map<std::string, std::vector<std::int64_t>> kept_tags;  // guarded by tags_mu: tag -> ids

  auto every = [&](std::chrono::milliseconds period, auto step) {
    return std::thread([&stop, period, step]() mutable {
      while (!stop) {
        step();
        std::this_thread::sleep_for(period);
      }
    });
  };
  std::vector<std::thread> threads;
  // The folder grows while scans run over it.
  threads.push_back(every(100ms, [&] {
    const int n = files_added++;
    write_file(folder / "new" / ("n" + std::to_string(n) + ".mp4"), "");
  }));
  auto scans = s.new_client();
  threads.push_back(every(700ms, [&] { failures.check("start-scan", scans->Get("/api/start-scan")); }));
  auto thumbs = s.new_client();
  threads.push_back(every(1500ms, [&] { failures.check("start-thumbnails", thumbs->Get("/api/start-thumbnails")); }));
  for (int t = 0; t < 2; ++t) {
    threads.push_back(std::thread([&, t] {
      auto c = s.new_client();
      for (int k = 0; !stop; ++k) {
        auto listing = c->Get("/api/videos");
        if (!failures.check("listing for tags", listing)) continue;
        // The two editors work on different records (odd and even ids): two edits of the
        // same record's tags at once are settled by the later commit, as designed.
        std::vector<std::int64_t> ids;
        for (const auto& v : nlohmann::json::parse(listing->body))
          if (v["id"].get<std::int64_t>() % 2 == t) ids.push_back(v["id"].get<std::int64_t>());
        if (ids.empty()) {
          std::this_thread::sleep_for(50ms);
          continue;
        }
        // A different slice each time, overlapping the earlier ones.
        std::vector<std::int64_t> slice;
        for (std::size_t i = (k * 37) % ids.size(); i < ids.size() && slice.size() < 400; ++i) slice.push_back(ids[i]);
        const std::string tag = "w" + std::to_string(t) + "-" + std::to_string(k);
        const std::string body = R"({"video_ids":)" + id_list(slice) + R"(,"tag":")" + tag + R"("})";
        if (!failures.check("bulk_tags", c->Post("/api/videos/bulk_tags", body, "application/json"))) continue;
        // Every third edit takes this thread's previous tag away again.
        const std::string removed = "w" + std::to_string(t) + "-" + std::to_string(k - 1);
        std::vector<std::int64_t> removed_from;
        {
          std::lock_guard<std::mutex> lock(tags_mu);
          kept_tags[tag] = slice;
          if (k % 3 != 2 || !kept_tags.contains(removed)) continue;
          removed_from = kept_tags[removed];
        }
        const std::string remove_body = R"({"video_ids":)" + id_list(removed_from) + R"(,"tag":")" + removed + R"("})";
        if (failures.check("bulk_remove_tags", c->Post("/api/videos/bulk_remove_tags", remove_body, "application/json"))) {
          std::lock_guard<std::mutex> lock(tags_mu);
          kept_tags.erase(removed);
        }
      }
    }));
  }
  for (int t = 0; t < 2; ++t) {
    threads.push_back(std::thread([&] {
      auto c = s.new_client();
      while (!stop) {
        failures.check("listing", c->Get("/api/videos"));
        failures.check("status", c->Get("/api/status"));
        failures.check("logs", c->Get("/api/logs"));
      }
    }));
  }
  std::this_thread::sleep_for(kRunFor);
  stop = true;
  for (auto& t : threads) t.join();
  ASSERT_EQ(failures.list(), std::vector<std::string>{}) << s.errors();  // a server that died answers nothing below

  // One last scan once everything else has ended (the tasks log one end line each).
  const auto count = [&](const std::string& text) {
    const std::string logs = s.get("/api/logs")->body;
    std::size_t n = 0;
    for (auto at = logs.find(text); at != std::string::npos; at = logs.find(text, at + 1)) ++n;
    return n;
  };
  for (auto until = std::chrono::steady_clock::now() + 60s;
       nlohmann::json::parse(s.get("/api/status")->body)["is_running"] && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(100ms);
  const std::size_t scans_ended = count("■ スキャン終了！");
  ASSERT_EQ(s.get("/api/start-scan")->status, 200);
  for (auto until = std::chrono::steady_clock::now() + 60s;
       count("■ スキャン終了！") == scans_ended && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(50ms);

  const auto videos = nlohmann::json::parse(s.get("/api/videos")->body);
  std::set<std::string> paths;
  std::map<std::int64_t, std::set<std::string>> tags;
  for (const auto& v : videos) {
    paths.insert(v["file_path"].get<std::string>());
    for (const auto& tag : tags_of(v)) tags[v["id"].get<std::int64_t>()].insert(tag);
  }
  EXPECT_EQ(paths.size(), videos.size()) << "a file registered twice";
  EXPECT_EQ(videos.size(), 3003u + static_cast<std::size_t>(files_added.load())) << "a file not registered";
  std::size_t missing = 0;
  for (const auto& [tag, ids] : kept_tags)
    for (std::int64_t id : ids)
      if (!tags[id].contains(tag)) ++missing;
  EXPECT_EQ(missing, 0u) << "tags lost of " << kept_tags.size() << " edits";
  EXPECT_GT(kept_tags.size(), 10u) << "too few edits to tell";
}

}  // namespace
}  // namespace kestrava::testing
