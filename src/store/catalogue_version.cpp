// The catalogue version: one number drawn at start, one counter of commits.
#include "store/catalogue_version.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>

namespace kestrava {
namespace {

std::uint64_t draw_run_id() {
  std::random_device device;
  const auto time = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  // One device value fills the upper half of the seed and the next the lower; the time is mixed in
  // so that a repeating device still gives different seeds.
  std::mt19937_64 mix((static_cast<std::uint64_t>(device()) << 32) ^ device() ^ time);
  return mix();
}

const std::uint64_t k_run_id = draw_run_id();
// Relaxed order is enough, as the counter publishes no other data.
std::atomic<std::uint64_t> g_video_commits{0};

}  // namespace

void note_catalogue_commit(bool touched_videos) {
  if (touched_videos) g_video_commits.fetch_add(1, std::memory_order_relaxed);
}

std::string catalogue_version() {
  // The longest text is 16 hex digits, a dash, 20 decimal digits and the terminator: 38 bytes.
  char text[48];
  std::snprintf(text, sizeof text, "%016llx-%llu", static_cast<unsigned long long>(k_run_id),
                static_cast<unsigned long long>(g_video_commits.load(std::memory_order_relaxed)));
  return text;
}

}  // namespace kestrava
