// Times the folder scan over a prepared tree: a first scan into an empty catalogue, then a
// second scan that finds every file registered.
// Usage: scan_bench TREE WORKDIR. The task's log goes to standard output; the figures go to
// standard error as "first_scan_s N", "rescan_s N" and "records N".
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "maintenance/maintenance_routes.h"
#include "store/database.h"
#include "store/settings.h"
#include "store/unit_of_work.h"

using namespace kestrava;

namespace {

double seconds_of(void (*task)()) {
  const auto start = std::chrono::steady_clock::now();
  task();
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
  open_app_database("app.db");
  {
    UnitOfWork uow = SessionLocal();
    put_setting(uow, kVideoDirKey, tree);
    uow.commit();
  }
  const double first = seconds_of(scan_directory_task);
  const double again = seconds_of(scan_directory_task);
  std::size_t records = 0;
  {
    UnitOfWork uow = SessionLocal();
    records = uow.all_videos().size();
  }
  std::fprintf(stderr, "first_scan_s %.3f\nrescan_s %.3f\nrecords %zu\n", first, again, records);
  return 0;
}
