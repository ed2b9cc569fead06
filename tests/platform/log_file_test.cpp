// The program's log file: lines appended whole, turned over at the limit with two files
// kept, and writing that never fails the caller.
#include "platform/log_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_env.h"

namespace kestrava {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(LogFile, AppendsEachLineAfterWhatTheFileHeldAlready) {
  testing::TempWorkdir wd;
  const std::string path = wd.file("kestrava.log");
  testing::write_file(path, "earlier run\n");
  LogFile log(path);
  log.append("http://127.0.0.1:8000");
  log.append("[12:00:00] ■ スキャン終了！ 新規追加: 0件");
  EXPECT_EQ(read_file(path), "earlier run\nhttp://127.0.0.1:8000\n[12:00:00] ■ スキャン終了！ 新規追加: 0件\n");
  EXPECT_FALSE(fs::exists(path + ".1"));
}

TEST(LogFile, TurnsOverAtTheLimitKeepingOneOlderFileAndNoPartOfALine) {
  testing::TempWorkdir wd;
  const std::string path = wd.file("kestrava.log");
  testing::write_file(path, std::string(20, 'x') + "\n");  // 21 bytes from a run before
  LogFile log(path, 30);
  log.append("line-1");  // 28 bytes: fits
  log.append("line-2");  // would be 35: the file turns over first
  EXPECT_EQ(read_file(path + ".1"), std::string(20, 'x') + "\nline-1\n");
  EXPECT_EQ(read_file(path), "line-2\n");
  for (int i = 3; i <= 9; ++i) log.append("line-" + std::to_string(i));
  // Four lines of 7 bytes fill 28 of 30: lines 6 to 9 are in the newest, 2 to 5 in the older,
  // and what came before them is gone.
  EXPECT_EQ(read_file(path + ".1"), "line-2\nline-3\nline-4\nline-5\n");
  EXPECT_EQ(read_file(path), "line-6\nline-7\nline-8\nline-9\n");
  EXPECT_FALSE(fs::exists(path + ".2"));
  log.append(std::string(100, 'y'));  // longer than the limit: still written, in a file of its own
  EXPECT_EQ(read_file(path), std::string(100, 'y') + "\n");
  EXPECT_EQ(read_file(path + ".1"), "line-6\nline-7\nline-8\nline-9\n");
}

TEST(LogFile, ALineThatCannotBeWrittenIsDroppedAndTheNextOneTriesAgain) {
  testing::TempWorkdir wd;
  const fs::path folder = wd.path() / "not-yet";
  LogFile log((folder / "kestrava.log").string());
  log.append("dropped");  // no such folder: no throw, no file
  EXPECT_FALSE(fs::exists(folder));
  fs::create_directory(folder);
  log.append("kept");
  EXPECT_EQ(read_file((folder / "kestrava.log").string()), "kept\n");
}

TEST(LogFile, LinesOfManyThreadsStayWholeAndNoneIsLostWhenTheFileTurnsOver) {
  testing::TempWorkdir wd;
  const std::string path = wd.file("kestrava.log");
  constexpr int kThreads = 4, kLines = 150;
  // Room for all lines in the two files, so that each turn-over must keep every one of them.
  LogFile log(path, 20 * 1024);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&log, t] {
      for (int i = 0; i < kLines; ++i) log.append("thread " + std::to_string(t) + " line " + std::to_string(i) + " " + std::string(40, 'a' + t));
    });
  for (auto& th : threads) th.join();
  std::vector<std::string> all = lines_of(read_file(path + ".1"));
  for (const auto& line : lines_of(read_file(path))) all.push_back(line);
  ASSERT_FALSE(read_file(path + ".1").empty()) << "the file never turned over";
  const std::regex whole(R"(thread (\d) line (\d+) ([a-d])\3{39})");
  std::set<std::string> seen;
  for (const auto& line : all) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, whole)) << "a torn line: " << line;
    EXPECT_EQ(m.str(3)[0], 'a' + std::stoi(m.str(1))) << line;
    seen.insert(line.substr(0, line.rfind(' ')));
  }
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kLines));
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

}  // namespace
}  // namespace kestrava
