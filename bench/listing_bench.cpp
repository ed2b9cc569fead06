// Times the catalogue listing in process: listing_bench DB [RUNS].
// Each run is get_videos(bench.ctx, false) plus writing the reply text, as the route does. Prints the
// best time, the reply size and the process's peak resident memory against that size.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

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

  double best_ms = 1e300;
  std::size_t reply_bytes = 0, records = 0;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::string reply = to_reply_json(get_videos(bench.ctx, false));
    const auto t1 = std::chrono::steady_clock::now();
    best_ms = std::min(best_ms, std::chrono::duration<double, std::milli>(t1 - t0).count());
    reply_bytes = reply.size();
    records = 0;  // a record starts with {"id": ; inside strings the quote would be escaped
    for (std::size_t at = reply.find("{\"id\":"); at != std::string::npos; at = reply.find("{\"id\":", at + 1)) {
      ++records;
    }
  }
  const long peak = peak_rss_bytes();
  std::printf("listing_ms=%.1f\n", best_ms);
  std::printf("records=%zu\n", records);
  std::printf("reply_bytes=%zu\n", reply_bytes);
  std::printf("peak_rss_bytes=%ld\n", peak);
  std::printf("start_rss_bytes=%ld\n", before);
  std::printf("peak_to_reply=%.2f\n", static_cast<double>(peak) / static_cast<double>(reply_bytes));
  return 0;
}
