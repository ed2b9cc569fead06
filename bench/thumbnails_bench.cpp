// Kestrava's thumbnail generation, timed from outside the task.
//   thumbnails_bench generate <work_dir> <video>...
//     a fresh catalogue of the videos in <work_dir>, then one generation task over it;
//     prints "seconds <task time>".
//   thumbnails_bench selection <work_dir> <count> missing|empty
//     a catalogue of <count> records whose files are missing (or empty files, so that
//     every record is a target), then the selection pass alone; prints "load <s>" (loading
//     the records), "exists <s>" (the pass's existence tests alone: its floor), "pass <s>"
//     (load included) and "targets <n>". Each is the second of two runs.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_context.h"
#include "common/fs_check.h"
#include "store/database.h"
#include "store/unit_of_work.h"
#include "thumbnailer/target_selection.h"
#include "thumbnailer/thumbnail_routes.h"
#include "thumbnailer/thumbnail_set.h"

namespace fs = std::filesystem;
using namespace kestrava;

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void fresh_workdir(const std::string& dir) {
  fs::remove_all(dir);
  fs::create_directories(fs::path(dir) / "thumbnails");
  fs::current_path(dir);
}

int generate(int argc, char** argv) {
  std::vector<std::string> videos;
  for (int a = 3; a < argc; ++a) videos.push_back(fs::absolute(argv[a]).string());
  fresh_workdir(argv[2]);
  BenchContext bench("app.db");
  {
    UnitOfWork uow(bench.ctx.db);
    for (const std::string& v : videos) uow.add_video().set_file_path(v);
    uow.commit();
  }
  const auto start = std::chrono::steady_clock::now();
  generate_thumbnails_task(bench.ctx);
  std::fprintf(stderr, "seconds %.6f\n", seconds_since(start));
  return 0;
}

int selection(char** argv) {
  const long count = std::atol(argv[3]);
  const bool empty_files = std::string(argv[4]) == "empty";
  fresh_workdir(argv[2]);
  BenchContext bench("app.db");
  fs::create_directory("videos");
  std::vector<std::string> paths;
  {
    UnitOfWork uow(bench.ctx.db);
    for (long i = 0; i < count; ++i) {
      paths.push_back((fs::current_path() / "videos" / ("v" + std::to_string(i) + ".mp4")).string());
      if (empty_files) std::ofstream{paths.back()};
      uow.add_video().set_file_path(paths.back());
    }
    uow.commit();
  }
  double load = 0, exists = 0, pass = 0;
  std::size_t targets = 0;
  for (int run = 0; run < 2; ++run) {
    {
      UnitOfWork uow(bench.ctx.db);
      const auto start = std::chrono::steady_clock::now();
      uow.all_videos();
      load = seconds_since(start);
    }
    {
      // The same existence tests as the pass: the file, then (when it exists) frame image 1.
      const auto start = std::chrono::steady_clock::now();
      std::size_t found = 0;
      for (std::size_t i = 0; i < paths.size(); ++i) {
        if (path_exists(paths[i])) found += path_exists(frame_image_path(static_cast<std::int64_t>(i) + 1, 1));
      }
      exists = seconds_since(start);
      if (found) std::fprintf(stderr, "unexpected frame images: %zu\n", found);
    }
    {
      UnitOfWork uow(bench.ctx.db);
      const auto start = std::chrono::steady_clock::now();
      targets = select_generation_targets(uow, bench.ctx.completed_sets).size();
      pass = seconds_since(start);
    }
  }
  std::fprintf(stderr, "load %.6f\nexists %.6f\npass %.6f\ntargets %zu\n", load, exists, pass, targets);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "generate" && argc >= 4) return generate(argc, argv);
  if (mode == "selection" && argc == 5) return selection(argv);
  std::fprintf(stderr,
               "usage: %s generate <work_dir> <video>...\n"
               "       %s selection <work_dir> <count> missing|empty\n",
               argv[0], argv[0]);
  return 2;
}
