// Times the bulk catalogue operations on a copy of a generated catalogue:
// catalogue_bench DB. Prints one "name_ms=N" line per operation.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "catalogue/rating_routes.h"
#include "catalogue/tag_routes.h"
#include "bench_context.h"
#include "store/database.h"
#include "store/unit_of_work.h"

using namespace kestrava;

namespace {

long long time_ms(const std::function<void()>& op) {
  auto t0 = std::chrono::steady_clock::now();
  op();
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration_cast<std::chrono::milliseconds>(t1 - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: catalogue_bench DB\n");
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
  return 0;
}
