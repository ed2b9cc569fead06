// The catalogue version: one number drawn when the database opens, one counter of commits.
#include "store/catalogue_version.h"

#include <chrono>
#include <cstdio>
#include <random>

namespace kestrava {
namespace {

std::uint64_t draw_run_id() {
  std::random_device device;
  // Only a seed, no time of the catalogue's: two runs differ even where the device repeats.
  const auto time = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  // One device value fills the upper half of the seed and the next the lower; the time is mixed in
  // so that a repeating device still gives different seeds.
  std::mt19937_64 mix((static_cast<std::uint64_t>(device()) << 32) ^ device() ^ time);
  return mix();
}

}  // namespace

CatalogueVersion::CatalogueVersion() : run_id_(draw_run_id()) {}

void CatalogueVersion::note_commit(bool touched_videos) {
  if (touched_videos) video_commits_.fetch_add(1, std::memory_order_relaxed);
}

std::string CatalogueVersion::text() const {
  char text[48];
  std::snprintf(text, sizeof text, "%016llx-%llu", static_cast<unsigned long long>(run_id_),
                static_cast<unsigned long long>(video_commits_.load(std::memory_order_relaxed)));
  return text;
}

}  // namespace kestrava
