// Times the folder scan over a prepared tree: a first scan into an empty catalogue, then a
// second scan that finds every file registered.
// Usage: scan_bench TREE WORKDIR. The task's log goes to standard output; the figures go to
// standard error as "first_scan_s N", "rescan_s N" and "records N".
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "maintenance/maintenance_routes.h"
#include "bench_context.h"
#include "store/database.h"
#include "store/settings.h"
#include "store/unit_of_work.h"

using namespace kestrava;

namespace {

double seconds_of(void (*task)(const Context&), const Context& ctx) {
  const auto start = std::chrono::steady_clock::now();
  task(ctx);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TREE WORKDIR\n", argv[0]);
    return 2;
  }
  const std::string tree = std::filesystem::absolute(argv[1]).string();
  std::filesystem::create_directories(argv[2]);
  std::filesystem::current_path(argv[2]);
  std::filesystem::remove("app.db");
  std::filesystem::remove("app.db-journal");
  BenchContext bench("app.db");
  {
    UnitOfWork uow(bench.ctx.db);
    put_setting(uow, kVideoDirKey, tree);
    uow.commit();
  }
  const double first = seconds_of(scan_directory_task, bench.ctx);
  const double again = seconds_of(scan_directory_task, bench.ctx);
  std::size_t records = 0;
  {
    UnitOfWork uow(bench.ctx.db);
    records = uow.all_videos().size();
  }
  std::fprintf(stderr, "first_scan_s %.3f\nrescan_s %.3f\nrecords %zu\n", first, again, records);
  return 0;
}
