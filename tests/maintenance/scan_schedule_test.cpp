// The watcher's schedule: quiet period, stable sizes, one scan of a folder at a time, and
// waiting while another task runs.
#include "maintenance/scan_schedule.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace kestrava {
namespace {

constexpr ScheduleTimes kTimes{1000, 300, 500};  // quiet, size look, retry

struct Disk {
  std::map<std::string, std::uint64_t> sizes;
  SizeOf size_of() const {
    return [this](const std::string& p) -> std::optional<std::uint64_t> {
      const auto it = sizes.find(p);
      if (it == sizes.end()) return std::nullopt;
      return it->second;
    };
  }
};

// quiet 1000, size look 300: the first look 700 after the last change, the scan at 1000.
TEST(ScanSchedule, AScanStartsOnceTheFolderWasQuietAndTheSizesHeldStill) {
  ScanSchedule s(kTimes);
  Disk disk{{{"/v/a.mp4", 10}}};
  s.changed("/v", "/v/a.mp4", 0);
  s.changed("/v", "/v/a.mp4", 400);  // a later change starts the quiet period again
  EXPECT_EQ(s.next_wake(), 1100);
  EXPECT_EQ(s.next_scan(1099, disk.size_of(), false), std::nullopt);
  EXPECT_EQ(s.next_scan(1100, disk.size_of(), false), std::nullopt);  // first look at the sizes
  EXPECT_EQ(s.next_wake(), 1400);
  EXPECT_EQ(s.next_scan(1400, disk.size_of(), false), "/v");  // the second, as the quiet period ends
  EXPECT_TRUE(s.scanning("/v"));
  EXPECT_EQ(s.next_wake(), std::nullopt);
  s.scan_ended("/v");
  EXPECT_FALSE(s.scanning("/v"));
  EXPECT_FALSE(s.waiting("/v"));
}

TEST(ScanSchedule, AFileStillGrowingWaitsForAnotherQuietPeriod) {
  ScanSchedule s(kTimes);
  Disk disk{{{"/v/a.mp4", 10}}};
  s.changed("/v", "/v/a.mp4", 0);
  EXPECT_EQ(s.next_scan(700, disk.size_of(), false), std::nullopt);
  disk.sizes["/v/a.mp4"] = 20;  // written on without a notice (a network copy, say)
  EXPECT_EQ(s.next_scan(1000, disk.size_of(), false), std::nullopt);
  EXPECT_EQ(s.next_wake(), 1700);
  EXPECT_EQ(s.next_scan(1700, disk.size_of(), false), std::nullopt);
  EXPECT_EQ(s.next_scan(2000, disk.size_of(), false), "/v");
}

TEST(ScanSchedule, NeverTwoScansOfAFolderAndNoneWhileAnotherTaskRuns) {
  ScanSchedule s(kTimes);
  Disk disk;
  s.changed("/v", "", 0);
  EXPECT_EQ(s.next_scan(700, disk.size_of(), true), std::nullopt);
  EXPECT_EQ(s.next_scan(1000, disk.size_of(), true), std::nullopt);  // ready, but another task runs
  EXPECT_EQ(s.next_wake(), 1500);
  EXPECT_EQ(s.next_scan(1500, disk.size_of(), false), "/v");

  // Changes while the scan runs schedule one more scan after it, never a second one beside it.
  s.changed("/v", "/v/b.mp4", 1900);
  EXPECT_TRUE(s.waiting("/v"));
  EXPECT_EQ(s.next_wake(), std::nullopt);
  for (Millis t : {2600, 2900, 9000}) EXPECT_EQ(s.next_scan(t, disk.size_of(), false), std::nullopt) << t;
  s.scan_ended("/v");
  EXPECT_EQ(s.next_scan(9000, disk.size_of(), false), std::nullopt);
  EXPECT_EQ(s.next_scan(9300, disk.size_of(), false), "/v");
}

TEST(ScanSchedule, FoldersWaitApartAndAForgottenOneIsNotScanned) {
  ScanSchedule s(kTimes);
  Disk disk;
  s.changed("/a", "", 0);
  s.changed("/b", "", 500);
  s.forget("/a");
  EXPECT_FALSE(s.waiting("/a"));
  EXPECT_EQ(s.next_scan(1200, disk.size_of(), false), std::nullopt);
  EXPECT_EQ(s.next_scan(1500, disk.size_of(), false), "/b");
}

}  // namespace
}  // namespace kestrava
