// The duplicate groups as the route gives them: which videos may be in a group at all.
#include <gtest/gtest.h>

#include <string>

#include "catalogue/duplicate_routes.h"
#include "support/raw_sql.h"
#include "support/test_env.h"

namespace kestrava {
namespace {

using testing::sql_exec;
using testing::TempWorkdir;

// The ids of each group, one group a line.
std::string group_ids(const Json& reply) {
  std::string out;
  for (const Json& g : reply.find("groups")->items()) {
    for (const Json& v : g.find("videos")->items()) out += std::to_string(v.find("id")->as_int()) + " ";
    out += "\n";
  }
  return out;
}

TEST(DuplicateRoutes, AGroupHoldsOnlyVideosTheListingShows) {
  TempWorkdir dir;
  // Five copies of one video: shown (''), hidden, a marker the listing does not know (shown),
  // and a NULL marker, which the listing leaves out of both its lists.
  sql_exec("INSERT INTO videos (id, duration, comment3) VALUES "
           "(1, 60, ''), (2, 60, 'ignored'), (3, 60, 'other'), (4, 60, NULL), (5, 60, '')");
  sql_exec("INSERT INTO video_hashes (video_id, hash1, hash2, hash3, hash4, hash5, duration) VALUES "
           "(1, 1, 2, 3, 4, 5, 60), (2, 1, 2, 3, 4, 5, 60), (3, 1, 2, 3, 4, 5, 60), "
           "(4, 1, 2, 3, 4, 5, 60), (5, 1, 2, 3, 4, 5, 60)");
  EXPECT_EQ(group_ids(get_duplicates(dir.ctx(), 0)), "1 3 5 \n");
}

TEST(DuplicateRoutes, AHashWithoutADurationTakesTheVideosOwn) {
  TempWorkdir dir;
  sql_exec("INSERT INTO videos (id, duration, comment3) VALUES (1, 30, ''), (2, 30, ''), (3, 0, '')");
  sql_exec("INSERT INTO video_hashes (video_id, hash1, hash2, hash3, hash4, hash5, duration) VALUES "
           "(1, 1, 2, 3, 4, 5, NULL), (2, 1, 2, 3, 4, 5, 0), (3, 1, 2, 3, 4, 5, NULL), (9, 1, 2, 3, 4, 5, 30)");
  // 3 has no duration anywhere, and 9's video is gone.
  EXPECT_EQ(group_ids(get_duplicates(dir.ctx(), 0)), "1 2 \n");
}

}  // namespace
}  // namespace kestrava
