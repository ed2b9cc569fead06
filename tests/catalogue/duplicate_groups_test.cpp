// The duplicate finder's rule: which frame hashes and durations make a match, and how
// matches make groups.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "catalogue/duplicate_groups.h"

namespace kestrava {
namespace {

constexpr std::uint64_t kBase = 0x0123456789abcdefULL;

// The duration comes before the frames here but after them in FrameHashes, which is filled by
// position.
FrameHashes video(std::int64_t id, std::optional<double> duration, std::array<std::uint64_t, 5> frames) {
  return FrameHashes{id, frames, duration};
}

// Five hashes from one seed, the same on each call. Unsigned arithmetic wraps, so any seed will
// do.
std::array<std::uint64_t, 5> frames_of(std::uint64_t seed) {
  return {seed, seed * 3 + 1, seed * 5 + 7, seed ^ 0xffff0000ffff0000ULL, ~seed};
}

// `bits` low bits of frame n flipped.
std::array<std::uint64_t, 5> flipped(std::array<std::uint64_t, 5> f, int n, int bits) {
  // 6 bits give the mask 0x3f. A shift by 64 is undefined, so a full flip has its own branch.
  f[n] ^= bits >= 64 ? ~0ULL : ((std::uint64_t{1} << bits) - 1);
  return f;
}

// The cases fix both limits as inclusive: 6 differing bits at distance 6 and a gap of exactly 2 s
// still match. One frame of the five may be beyond the distance, two may not.
TEST(DuplicateRule, FramesAndDurationsDecideAMatch) {
  const auto base = frames_of(kBase);
  struct Case {
    const char* what;
    std::optional<double> da, db;
    std::array<std::uint64_t, 5> fb;
    int distance;
    bool match;
  } cases[] = {
      {"identical", 60, 60, base, 0, true},
      {"every frame at the distance", 60, 60, flipped(flipped(base, 0, 6), 4, 6), 6, true},
      {"one frame beyond it", 60, 60, flipped(base, 2, 7), 6, true},
      {"two frames beyond it", 60, 60, flipped(flipped(base, 1, 7), 3, 7), 6, false},
      {"one bit beyond at distance 0, one frame", 60, 60, flipped(base, 0, 1), 0, true},
      {"durations 2 s apart", 60, 62, base, 6, true},
      {"durations more than 2 s apart", 60, 62.01, base, 6, false},
      {"unknown duration", std::nullopt, 60, base, 6, false},
      {"unmeasured duration (0)", 0, 0, base, 6, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(videos_match(video(1, c.da, base), video(2, c.db, c.fb), c.distance), c.match) << c.what;
    // The rule must not depend on which video comes first.
    EXPECT_EQ(videos_match(video(2, c.db, c.fb), video(1, c.da, base), c.distance), c.match) << c.what << " (swapped)";
  }
}

TEST(DuplicateRule, MatchesChainIntoGroupsLargestFirst) {
  const auto a = frames_of(1000), b = frames_of(777777);
  std::vector<FrameHashes> videos = {
      video(9, 100.0, a),
      video(3, 101.5, flipped(a, 0, 4)),
      video(5, 103.0, a),          // 1.5 s from 3, 3 s from 9: joined through 3
      video(4, 500.0, b),
      video(8, 500.0, b),
      video(7, 500.0, frames_of(42)),  // same duration, other pictures
      video(6, std::nullopt, a),       // no duration: never grouped
  };
  // The input is out of order on purpose: ids must come back ascending within a group, and the
  // group of three before the pair.
  const auto groups = duplicate_groups(videos, 6);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0], (std::vector<std::int64_t>{3, 5, 9}));
  EXPECT_EQ(groups[1], (std::vector<std::int64_t>{4, 8}));
}

TEST(DuplicateRule, GroupsAreTheConnectedMatchesOfAnAllPairsCheck) {
  // Random catalogues with planted near-copies: the sweep must find exactly the groups that
  // comparing every pair finds.
  std::mt19937_64 rng(7);
  // The fixed seed above lets a failing round be repeated.
  for (int round = 0; round < 20; ++round) {
    std::vector<FrameHashes> videos;
    for (int i = 0; i < 120; ++i) {
      // Whole seconds from 0 to 39 put many of the 120 videos within 2 s of each other. A duration
      // of 0 matches nothing.
      const double duration = static_cast<double>(rng() % 40);
      // Every third video after the first copies the frames of a random earlier one, which may
      // itself be a copy, so chains arise. Up to 11 bits of one frame are then flipped, on either
      // side of many of the distances drawn below.
      auto f = i % 3 == 0 && !videos.empty() ? videos[rng() % videos.size()].frames : frames_of(rng());
      f = flipped(f, static_cast<int>(rng() % 5), static_cast<int>(rng() % 12));
      videos.push_back(video(i + 1, duration, f));
    }
    const int distance = static_cast<int>(rng() % 17);
    // The expected groups by union over all pairs.
    std::vector<int> label(videos.size());
    // Each video starts as its own root; label holds the parent of each.
    for (std::size_t i = 0; i < label.size(); ++i) label[i] = static_cast<int>(i);
    // Climbs to the root, the one entry that is its own parent.
    auto find = [&](int x) { while (label[x] != x) x = label[x]; return x; };
    for (std::size_t i = 0; i < videos.size(); ++i)
      for (std::size_t j = i + 1; j < videos.size(); ++j)
        if (videos_match(videos[i], videos[j], distance)) label[find(static_cast<int>(j))] = find(static_cast<int>(i));
    std::map<int, std::vector<std::int64_t>> expected_by_root;
    // Ids are i + 1, so each list is ascending, as duplicate_groups must return it for the sets to
    // be equal.
    for (std::size_t i = 0; i < videos.size(); ++i) expected_by_root[find(static_cast<int>(i))].push_back(videos[i].video_id);
    std::set<std::vector<std::int64_t>> expected;
    for (auto& [root, ids] : expected_by_root)
      if (ids.size() > 1) expected.insert(ids);

    const auto groups = duplicate_groups(videos, distance);
    // The sets leave the order of groups out of the comparison; the sizes are checked separately
    // below, and equal sizes may come in any order.
    EXPECT_EQ(std::set<std::vector<std::int64_t>>(groups.begin(), groups.end()), expected) << "round " << round;
    for (std::size_t g = 1; g < groups.size(); ++g) EXPECT_GE(groups[g - 1].size(), groups[g].size());
  }
}

}  // namespace
}  // namespace kestrava
