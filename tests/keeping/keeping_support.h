// What the tests of kept work share: a server with listed folders, tasks run to their end
// line, files written with a chosen size and modification time, and the catalogue as JSON.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/server_harness.h"
#include "support/test_env.h"

namespace kestrava::testing {

namespace fs = std::filesystem;
using nlohmann::json;

// A file of `size` bytes whose modification time is `seconds` past the epoch plus a fraction
// of 123456 microseconds, so that the time to the microsecond is what matches.
inline void put_file(const fs::path& p, std::size_t size, long seconds) {
  write_file(p, std::string(size, 'v'));
  const timespec times[2] = {{seconds, 123456000}, {seconds, 123456000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0) << p;
}

// A file of `size` bytes of `fill`, with the time of put_file: the same size and time as a
// put_file of `size` and `seconds`, other content unless `fill` is 'v'.
inline void put_file_of(const fs::path& p, std::size_t size, long seconds, char fill) {
  write_file(p, std::string(size, fill));
  const timespec times[2] = {{seconds, 123456000}, {seconds, 123456000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0) << p;
}

inline void move_file(const fs::path& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::rename(from, to);
}

inline void list_folders(ServerUnderTest& s, const std::vector<fs::path>& folders) {
  std::string text;
  for (const auto& f : folders) text += (text.empty() ? "" : "\n") + f.string();
  const json body = {{"video_dir", text}, {"thumb_size", 640}};
  ASSERT_EQ(s.post_json("/api/settings", body.dump())->status, 200);
}

inline std::vector<std::string> log_lines(ServerUnderTest& s) {
  auto r = s.get("/api/logs");
  std::vector<std::string> out;
  if (!r || r->status != 200) { ADD_FAILURE() << "logs: " << httplib::to_string(r.error()); return out; }
  const json body = json::parse(r->body);
  for (const auto& l : body["logs"]) out.push_back(l.get<std::string>().substr(11));
  return out;
}

inline std::size_t count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  std::size_t n = 0;
  for (const auto& l : lines) n += l.starts_with(prefix);
  return n;
}

// Starts the task at `route` and waits for one more line beginning with `end_prefix`; returns
// the lines the run logged (those after the lines present before it).
inline std::vector<std::string> run_task(ServerUnderTest& s, const std::string& route, const std::string& end_prefix) {
  const std::size_t before_lines = log_lines(s).size();
  const std::size_t before = count_prefix(log_lines(s), end_prefix);
  EXPECT_EQ(s.get(route)->status, 200);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    std::vector<std::string> lines = log_lines(s);
    if (count_prefix(lines, end_prefix) > before) {
      // Idle again: nothing of the run is still pending.
      for (int i = 0; i < 200 && json::parse(s.get("/api/status")->body)["is_running"].get<bool>(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return {lines.begin() + static_cast<long>(std::min(before_lines, lines.size())), lines.end()};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::string all;
  for (const auto& l : log_lines(s)) all += l + "\n";
  ADD_FAILURE() << "no end line " << end_prefix << " after " << route << ":\n" << all;
  return {};
}

inline std::vector<std::string> scan(ServerUnderTest& s) { return run_task(s, "/api/start-scan", "■ スキャン終了"); }

inline std::vector<std::string> clean(ServerUnderTest& s, const std::string& query = "") {
  return run_task(s, "/api/clean-ghosts" + query, "■ 整理完了");
}

inline std::vector<std::string> refresh(ServerUnderTest& s) {
  return run_task(s, "/api/update-metadata", "■ 情報補完処理を終了しました。");
}

inline json videos(ServerUnderTest& s) { return json::parse(s.get("/api/videos")->body); }

// The listed record with this path, or null.
inline json video_at(ServerUnderTest& s, const fs::path& p) {
  const json all = videos(s);
  for (const auto& v : all)
    if (v["file_path"] == p.string()) return v;
  return nullptr;
}

}  // namespace kestrava::testing
