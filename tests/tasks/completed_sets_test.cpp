// The journal of completed sets: cursors over its ring, the read limit, cursors it cannot
// answer, and writers on several threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "tasks/completed_sets.h"

namespace kestrava {
namespace {

using Ids = std::vector<std::int64_t>;

TEST(CompletionJournal, ReadsFollowACursorThroughTheRingAndItsLimit) {
  CompletionJournal journal(4);
  EXPECT_EQ(journal.newest(), 0);
  for (const std::int64_t id : {10, 11, 10}) journal.record(id);  // 1..3; a set made twice is named twice
  struct Case {
    std::int64_t after;
    std::size_t limit;
    Ids ids;
    std::int64_t next;
    bool too_old;
  };
  const Case before_wrap[] = {
      {0, 5, {10, 11, 10}, 3, false},
      {1, 5, {11, 10}, 3, false},
      {3, 5, {}, 3, false},
      {0, 2, {10, 11}, 2, false},  // the limit: next goes on from the last one given
      {2, 2, {10}, 3, false},
      {4, 5, {}, 3, true},         // a cursor beyond the newest is of an earlier run
  };
  for (const Case& c : before_wrap) {
    const auto page = journal.read_after(c.after, c.limit);
    EXPECT_EQ(page.ids, c.ids) << c.after << "/" << c.limit;
    EXPECT_EQ(page.next, c.next) << c.after << "/" << c.limit;
    EXPECT_EQ(page.too_old, c.too_old) << c.after << "/" << c.limit;
  }

  for (const std::int64_t id : {12, 13, 14}) journal.record(id);  // 4..6: 1 and 2 leave the ring
  EXPECT_EQ(journal.newest(), 6);
  const Case after_wrap[] = {
      {0, 9, {}, 6, true},
      {1, 9, {}, 6, true},
      {2, 9, {10, 12, 13, 14}, 6, false},  // the oldest cursor whose followers are all held
      {4, 9, {13, 14}, 6, false},
      {2, 3, {10, 12, 13}, 5, false},
      {6, 9, {}, 6, false},
  };
  for (const Case& c : after_wrap) {
    const auto page = journal.read_after(c.after, c.limit);
    EXPECT_EQ(page.ids, c.ids) << c.after << "/" << c.limit;
    EXPECT_EQ(page.next, c.next) << c.after << "/" << c.limit;
    EXPECT_EQ(page.too_old, c.too_old) << c.after << "/" << c.limit;
  }
}

TEST(CompletionJournal, WritersOnSeveralThreadsLoseNoEntryAndAReaderFollowsThem) {
  constexpr int kWriters = 4;
  constexpr int kEach = 5000;
  CompletionJournal journal;
  Ids seen;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&journal, w] {
      for (int i = 0; i < kEach; ++i) journal.record(w * kEach + i);
    });
  // Read while they write, 100 at a time: every entry is given once, in the order recorded.
  std::int64_t cursor = 0;
  while (cursor < kWriters * kEach) {
    const auto page = journal.read_after(cursor, 100);
    ASSERT_FALSE(page.too_old);
    ASSERT_EQ(page.next - cursor, static_cast<std::int64_t>(page.ids.size()));
    seen.insert(seen.end(), page.ids.begin(), page.ids.end());
    cursor = page.next;
  }
  for (auto& t : writers) t.join();
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kWriters * kEach));
  for (int w = 0; w < kWriters; ++w) {
    // Each writer's ids come in its own order.
    Ids mine;
    std::copy_if(seen.begin(), seen.end(), std::back_inserter(mine), [w](std::int64_t id) { return id / kEach == w; });
    ASSERT_EQ(mine.size(), static_cast<std::size_t>(kEach)) << w;
    EXPECT_TRUE(std::is_sorted(mine.begin(), mine.end())) << w;
  }
}

}  // namespace
}  // namespace kestrava
