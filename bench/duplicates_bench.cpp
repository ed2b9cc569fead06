// Times the duplicate finder on a copy of a generated catalogue: duplicates_bench DB.
// Gives every record five frame hashes (one in twenty a near copy of another record, with a
// duration within a second of it), then times the duplicate query as the route answers it.
// Then times the hash pass over stored frame sets (400 sets of 640 x 360 images in the working
// directory's thumbnails/, through the hash task) and prints the rate for 100,000. Prints "name=value" lines.
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bench_context.h"
#include "catalogue/duplicate_groups.h"
#include "catalogue/duplicate_routes.h"
#include "store/database.h"
#include "store/sqlite.h"
#include "store/unit_of_work.h"
#include "store/video_hashes.h"
#include "thumbnailer/frame_hashes.h"
#include "thumbnailer/hash_task.h"
#include "thumbnailer/thumbnail_set.h"

using namespace kestrava;

namespace {

double time_ms(const std::function<void()>& op) {
  auto t0 = std::chrono::steady_clock::now();
  op();
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

void seed_hashes(Database& db, const std::vector<std::int64_t>& ids) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> minutes(60.0, 7200.0);
  std::vector<FrameHashes> rows;
  for (std::int64_t id : ids) {
    FrameHashes row{id, {}, minutes(rng)};
    if (!rows.empty() && rng() % 20 == 0) {
      const FrameHashes& original = rows[rng() % rows.size()];
      row.frames = original.frames;
      for (auto& f : row.frames) f ^= std::uint64_t{1} << (rng() % 64);
      row.duration = *original.duration + 0.5;
    } else {
      for (auto& f : row.frames) f = rng();
    }
    rows.push_back(row);
  }
  auto conn = db.acquire();
  conn->exec("DELETE FROM video_hashes; BEGIN");
  for (const FrameHashes& row : rows) {
    StatementUse q(conn->cached("INSERT INTO video_hashes VALUES (?, ?, ?, ?, ?, ?, ?)"));
    q->bind(1, row.video_id);
    for (int i = 0; i < 5; ++i) q->bind(i + 2, static_cast<std::int64_t>(row.frames[i]));
    q->bind(7, *row.duration);
    q->run();
  }
  conn->exec("COMMIT");
}

// The hash task itself over `sets` stored sets (records 1..sets, their hash rows removed).
double hash_pass_ms_per_set(BenchContext& bench, int sets) {
  std::mt19937 rng(3);
  for (int id = 1; id <= sets; ++id) {
    for (int n = 1; n <= 5; ++n) {
      cv::Mat img(360, 640, CV_8UC3);
      cv::randu(img, 0, 255);
      cv::GaussianBlur(img, img, {31, 31}, 0);
      cv::imwrite(frame_image_path(id, n), img, {cv::IMWRITE_JPEG_QUALITY, 85});
    }
  }
  {
    auto conn = bench.db.acquire();
    const std::string last = std::to_string(sets);
    conn->exec(("UPDATE videos SET has_thumbnail = 1 WHERE id <= " + last + "; DELETE FROM video_hashes; " +
                "UPDATE videos SET has_thumbnail = 0 WHERE id > " + last).c_str());
  }
  const double ms = time_ms([&] { hash_stored_sets_task(bench.ctx); });
  return ms / sets;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: duplicates_bench DB\n");
    return 2;
  }
  BenchContext bench(argv[1]);
  std::vector<std::int64_t> ids;
  {
    UnitOfWork uow(bench.db);
    for (Video& v : uow.all_videos()) ids.push_back(v.id());
  }
  seed_hashes(bench.db, ids);
  std::printf("records=%zu\n", ids.size());
  std::size_t groups = 0;
  std::printf("query_ms=%.0f\n", time_ms([&] { groups = get_duplicates(bench.ctx, kDefaultDuplicateDistance).find("groups")->items().size(); }));
  std::printf("groups=%zu\n", groups);
  const double per_set = hash_pass_ms_per_set(bench, 400);
  std::printf("hash_set_ms=%.2f\n", per_set);
  std::printf("hash_pass_100k_s=%.0f\n", per_set * 100000 / 1000);
  return 0;
}
