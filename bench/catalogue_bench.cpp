// Times the bulk catalogue operations on a copy of a generated catalogue:
// catalogue_bench DB [FLOOR_DB]. Prints one "name_ms=N" line per operation. With FLOOR_DB (a
// second copy), bulk stars and a tags batch on every record are each timed beside their
// floor: one prepared UPDATE per record in one transaction, alternating with ours, the best
// of three of each.
#include <chrono>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/rating_routes.h"
#include "catalogue/tag_routes.h"
#include "bench_context.h"
#include "store/database.h"
#include "store/sqlite.h"
#include "store/unit_of_work.h"

using namespace kestrava;

namespace {

long long time_ms(const std::function<void()>& op) {
  auto t0 = std::chrono::steady_clock::now();
  op();
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::milliseconds>(t1 - t0).count();
}

// The floor: as many UPDATEs as records, one prepared statement, one transaction.
long long stars_floor_ms(Connection& c, const IdList& ids, std::int64_t stars) {
  return time_ms([&] {
    c.exec("BEGIN IMMEDIATE");
    Statement q(c, "UPDATE videos SET star_count = ? WHERE id = ?");
    for (std::int64_t id : ids) {
      q.bind(1, stars);
      q.bind(2, id);
      q.run();
      q.reset();
    }
    c.exec("COMMIT");
  });
}

// The floor of a tags batch: one prepared UPDATE per text, in one transaction.
long long tags_floor_ms(Connection& c, const std::vector<TagsChange>& changes) {
  return time_ms([&] {
    c.exec("BEGIN IMMEDIATE");
    Statement q(c, "UPDATE videos SET tags = ? WHERE id = ?");
    for (const TagsChange& change : changes) {
      q.bind(1, std::string_view(change.tags));
      q.bind(2, change.video_id);
      q.run();
      q.reset();
    }
    c.exec("COMMIT");
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: catalogue_bench DB [FLOOR_DB]\n");
    return 2;
  }
  BenchContext bench(argv[1]);
  const Context& ctx = bench.ctx;
  IdList all, even, odd;
  {
    UnitOfWork uow(ctx.db);
    for (Video& v : uow.all_videos()) {
      all.push_back(v.id());
      (v.id() % 2 == 0 ? even : odd).push_back(v.id());
    }
  }
  std::printf("records=%zu\n", all.size());
  std::printf("add_tag_ms=%lld\n", time_ms([&] { bulk_update_tags(ctx, {all, "ベンチ"}); }));
  std::printf("remove_tag_ms=%lld\n", time_ms([&] { bulk_remove_tags(ctx, {all, "ベンチ"}); }));
  bulk_update_tags(ctx, {even, "改名前/子"});  // the tag the rename moves, on half the catalogue
  std::printf("rename_tag_ms=%lld\n", time_ms([&] { rename_tag(ctx, {"改名前", "改名後"}); }));
  std::printf("hide_ms=%lld\n", time_ms([&] { remove_from_db(ctx, {odd}); }));
  std::printf("restore_ms=%lld\n", time_ms([&] { restore_from_db(ctx, {odd}); }));
  if (argc == 3) {
    Connection floor_db(argv[2]);
    long long ours = -1, floor = -1;
    for (std::int64_t round = 0; round < 3; ++round) {
      const std::int64_t stars = 1 + round;  // another value each round, so every row changes
      const long long f = stars_floor_ms(floor_db, all, stars);
      const long long o = time_ms([&] { bulk_update_stars(ctx, {all, stars}); });
      floor = floor < 0 ? f : std::min(floor, f);
      ours = ours < 0 ? o : std::min(ours, o);
    }
    std::printf("bulk_stars_ms=%lld\nbulk_stars_floor_ms=%lld\n", ours, floor);
    // A batch of every record's text, as an undo of a rename on the whole catalogue sends it.
    ours = floor = -1;
    for (int round = 0; round < 3; ++round) {
      TagsBatch batch;
      for (std::int64_t id : all)
        batch.changes.push_back({id, "人物/山田, 旅行/2024/夏, 一括" + std::to_string(round) + ", フォルダ/録画/" + std::to_string(id)});
      const long long f = tags_floor_ms(floor_db, batch.changes);
      const long long o = time_ms([&] { set_tags_batch(ctx, batch); });
      floor = floor < 0 ? f : std::min(floor, f);
      ours = ours < 0 ? o : std::min(ours, o);
    }
    std::printf("tags_batch_ms=%lld\ntags_batch_floor_ms=%lld\n", ours, floor);
  }
  return 0;
}
