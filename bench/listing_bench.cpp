// Times the catalogue listing in process: listing_bench DB [RUNS].
// Each run is the route's streamed listing (stream_videos(bench.ctx, false)) with its pieces
// written to /dev/null as they come, as the server writes them to its client and as the floor
// writes its dump. Prints the best time, the reply size and the process's peak resident memory
// against that size.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "catalogue/listing.h"
#include "common/json.h"
#include "bench_context.h"
#include "store/database.h"

using namespace kestrava;

namespace {

long peak_rss_bytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss * 1024L;  // Linux reports kilobytes
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DB [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  BenchContext bench(argv[1]);
  const long before = peak_rss_bytes();

  std::FILE* sink = std::fopen("/dev/null", "wb");
  if (!sink) return 1;
  double best_ms = 1e300;
  std::size_t reply_bytes = 0, records = 0;
  for (int i = 0; i < runs; ++i) {
    std::size_t bytes = 0;
    const auto t0 = std::chrono::steady_clock::now();
    stream_videos(bench.ctx, false).produce([&](std::string_view piece) {
      std::fwrite(piece.data(), 1, piece.size(), sink);
      bytes += piece.size();
    });
    const auto t1 = std::chrono::steady_clock::now();
    best_ms = std::min(best_ms, std::chrono::duration<double, std::milli>(t1 - t0).count());
    reply_bytes = bytes;
  }
  // The peak of the streamed listing, before the whole text is put together below.
  const long peak = peak_rss_bytes();
  {
    // Counted apart from the timed runs: a record starts with {"id": (inside strings the quote
    // would be escaped).
    const std::string reply = to_reply_json(get_videos(bench.ctx, false));
    for (std::size_t at = reply.find("{\"id\":"); at != std::string::npos; at = reply.find("{\"id\":", at + 1)) {
      ++records;
    }
  }
  std::printf("listing_ms=%.1f\n", best_ms);
  std::printf("records=%zu\n", records);
  std::printf("reply_bytes=%zu\n", reply_bytes);
  std::printf("peak_rss_bytes=%ld\n", peak);
  std::printf("start_rss_bytes=%ld\n", before);
  std::printf("peak_to_reply=%.2f\n", static_cast<double>(peak) / static_cast<double>(reply_bytes));
  return 0;
}
