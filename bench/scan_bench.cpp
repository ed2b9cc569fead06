// Times the folder scan over a prepared tree: a first scan into an empty catalogue, then a
// second scan that finds every file registered, then a scan after 10,000 files moved.
// Usage: scan_bench TREE WORKDIR. The task's log goes to standard output; the figures go to
// standard error as "first_scan_s N", "rescan_s N", "moved_scan_s N", "moving_files N" and "records N".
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
  // The files that will move get times of their own to the microsecond, so that each is the
  // only file of its size and time (the tree's files are all empty and were made at once).
  namespace fs = std::filesystem;
  const fs::path root(tree);
  const char* const kMoving[] = {"t00", "t01", "t02", "t03"};  // 4 x 2,500 files
  std::size_t n = 0;
  for (const char* top : kMoving) {
    for (const auto& e : fs::recursive_directory_iterator(root / top)) {
      if (!e.is_regular_file()) continue;
      fs::last_write_time(e.path(), fs::file_time_type(std::chrono::seconds(1'000'000) + std::chrono::microseconds(++n)));
    }
  }
  const double first = seconds_of(scan_directory_task, bench.ctx);
  const double again = seconds_of(scan_directory_task, bench.ctx);
  // 10,000 files moved to other folders of the tree, then a scan; then put back.
  for (const char* top : kMoving) fs::rename(root / top, root / (std::string("moved-") + top));
  const double moved = seconds_of(scan_directory_task, bench.ctx);
  for (const char* top : kMoving) fs::rename(root / (std::string("moved-") + top), root / top);
  std::size_t records = 0;
  {
    UnitOfWork uow(bench.ctx.db);
    records = uow.all_videos().size();
  }
  std::fprintf(stderr, "first_scan_s %.3f\nrescan_s %.3f\nmoved_scan_s %.3f\nmoving_files %zu\nrecords %zu\n", first,
               again, moved, n, records);
  return 0;
}
