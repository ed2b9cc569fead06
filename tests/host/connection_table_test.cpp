// The cap on open connections: the connection idle longest goes first, a busy one never.
#include <gtest/gtest.h>

#include <vector>

#include "host/connection_table.h"

namespace kestrava {
namespace {

TEST(ConnectionTable, AFullTableClosesTheLongestIdleAndRefusesWhenNoneIsIdle) {
  ConnectionTable table(3);
  std::vector<int> closed;
  auto admit = [&](int name) { return table.admit([&closed, name] { closed.push_back(name); }); };
  const auto a = admit(1), b = admit(2), c = admit(3);
  ASSERT_TRUE(a && b && c);
  table.set_idle(*b, true);  // idle first
  table.set_idle(*a, true);
  table.set_idle(*a, false);  // busy again: not a candidate
  table.set_idle(*c, true);

  ASSERT_TRUE(admit(4));
  EXPECT_EQ(closed, std::vector<int>{2});
  ASSERT_TRUE(admit(5));
  EXPECT_EQ(closed, (std::vector<int>{2, 3}));
  // 1, 4 and 5 are all busy now.
  EXPECT_FALSE(admit(6));
  EXPECT_EQ(table.size(), 3u);

  table.remove(*a);
  EXPECT_TRUE(admit(7)) << "a connection that ended makes room";
  EXPECT_EQ(closed, (std::vector<int>{2, 3}));
}

}  // namespace
}  // namespace kestrava
