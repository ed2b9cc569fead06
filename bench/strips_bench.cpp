// Kestrava's film strip task, timed from outside the task.
//   strips_bench <work_dir> <video>...
//     a fresh catalogue of the videos in <work_dir>, then one strip task over it; prints
//     "seconds <task time>", "made <strips written>" and "largest <bytes of the largest strip>".
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_context.h"
#include "store/unit_of_work.h"
#include "thumbnailer/strip_task.h"
#include "thumbnailer/thumbnail_set.h"

namespace fs = std::filesystem;
using namespace kestrava;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <work_dir> <video>...\n", argv[0]);
    return 2;
  }
  std::vector<std::string> videos;
  for (int a = 2; a < argc; ++a) videos.push_back(fs::absolute(argv[a]).string());
  fs::remove_all(argv[1]);
  fs::create_directories(fs::path(argv[1]) / "thumbnails");
  fs::current_path(argv[1]);
  BenchContext bench("app.db");
  {
    UnitOfWork uow(bench.ctx.db);
    for (const std::string& v : videos) uow.add_video().set_file_path(v);
    uow.commit();
  }
  const auto start = std::chrono::steady_clock::now();
  generate_strips_task(bench.ctx);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::uintmax_t largest = 0;
  std::size_t made = 0;
  for (std::size_t id = 1; id <= videos.size(); ++id) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(strip_image_path(static_cast<std::int64_t>(id)), ec);
    if (ec) continue;
    ++made;
    if (size > largest) largest = size;
  }
  std::printf("seconds %.6f\nmade %zu\nlargest %ju\n", seconds, made, largest);
  return 0;
}
