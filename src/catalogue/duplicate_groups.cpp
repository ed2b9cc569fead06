// Duplicate groups: a sweep over the videos in duration order, joined by a union-find.
#include "catalogue/duplicate_groups.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <unordered_map>

namespace kestrava {
namespace {

// Turns a list of frame hashes into groups of likely copies. Videos without a positive duration
// are dropped first, so later code can read the duration unchecked, and the sort lets each inner
// scan stop early. Matching pairs are joined by their index in the sorted list, and the ids are
// gathered by root at the end.
bool known_duration(const FrameHashes& v) { return v.duration && *v.duration > 0; }

struct UnionFind {
  std::vector<std::size_t> parent;
  explicit UnionFind(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
  std::size_t root(std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  }
  void join(std::size_t a, std::size_t b) {
    a = root(a);
    b = root(b);
    // The smaller root wins, so a parent never exceeds its child: joining roots 4 and 2 sets
    // parent[4] to 2.
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  }
};

}  // namespace

bool videos_match(const FrameHashes& a, const FrameHashes& b, int distance) {
  if (!known_duration(a) || !known_duration(b)) return false;
  const double gap = *a.duration - *b.duration;
  if (gap > kDuplicateDurationSlack || gap < -kDuplicateDurationSlack) return false;
  int misses = 0;
  for (int n = 0; n < 5; ++n) {
    // With distance 6, frames differing by 3, 9, 0, 6 and 2 bits give one miss and still match; a
    // second 9 would end the loop.
    if (std::popcount(a.frames[n] ^ b.frames[n]) > distance && ++misses > 1) return false;
  }
  return true;
}

std::vector<std::vector<std::int64_t>> duplicate_groups(std::vector<FrameHashes> videos, int distance) {
  std::erase_if(videos, [](const FrameHashes& v) { return !known_duration(v); });
  std::sort(videos.begin(), videos.end(), [](const FrameHashes& a, const FrameHashes& b) {
    return *a.duration != *b.duration ? *a.duration < *b.duration : a.video_id < b.video_id;
  });
  UnionFind sets(videos.size());
  for (std::size_t i = 0; i < videos.size(); ++i) {
    const double last = *videos[i].duration + kDuplicateDurationSlack;
    // A video of 100 seconds is compared up to 102; the sort means that no later one can fit.
    for (std::size_t j = i + 1; j < videos.size() && *videos[j].duration <= last; ++j) {
      if (videos_match(videos[i], videos[j], distance)) sets.join(i, j);
    }
  }
  std::unordered_map<std::size_t, std::vector<std::int64_t>> by_root;
  for (std::size_t i = 0; i < videos.size(); ++i) by_root[sets.root(i)].push_back(videos[i].video_id);
  std::vector<std::vector<std::int64_t>> groups;
  for (auto& [root, ids] : by_root) {
    if (ids.size() < 2) continue;
    std::sort(ids.begin(), ids.end());
    groups.push_back(std::move(ids));
  }
  // The map has no defined order, so this sort fixes it; front() is the smallest id because each
  // group was sorted above.
  std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
    return a.size() != b.size() ? a.size() > b.size() : a.front() < b.front();
  });
  return groups;
}

}  // namespace kestrava
