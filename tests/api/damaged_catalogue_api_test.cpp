// A catalogue damaged inside, through the real program: found by the check at start and told
// on standard error (naming the newest good copy), by the health route the page's banner reads,
// and by every change, which is refused; damage met later by a read is told the same way. The
// damaged file itself can still be downloaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "store/database.h"
#include "support/catalogue_damage.h"
#include "support/raw_sql.h"
#include "support/server_harness.h"
#include "support/test_env.h"

namespace kestrava::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kDamaged = "データベースが壊れています: ";

json body_of(const httplib::Result& r) {
  EXPECT_TRUE(r);
  if (!r) return {};
  EXPECT_EQ(r->status, 200) << r->body;
  return json::parse(r->body, nullptr, false);
}

TEST(DamagedCatalogueApi, TheCheckAtStartTellsItEverywhereAndNoChangeIsSaved) {
  ServerUnderTest s(ServerUnderTest::later);
  { Database made(s.file("app.db"), system_clock()); }
  fill_catalogue(s.file("app.db"), 3000);
  fs::create_directories(s.file("backups"));
  fs::copy_file(s.file("app.db"), s.file("backups/app-20200101-120000.db"));
  s.write_file("backups/app-20200102-120000.db", "a newer copy that is itself damaged");
  damage_videos_page(s.file("app.db"), 5);
  const std::string damaged_bytes = read_file(s.file("app.db"));
  s.start();

  // The check runs beside the start: a change asked for at once waits for its verdict.
  const json first_change = body_of(s.post_json("/api/videos/1/stars", R"({"star_count":3})"));
  // One line, naming the newest copy that passes the check; it is written before the check's
  // verdict, which the health route waits for too.
  const json health = body_of(s.get("/api/catalogue-health"));
  const std::string errors = s.errors();
  const auto line_at = errors.find(std::string(kDamaged) + "app.db ");
  ASSERT_NE(line_at, std::string::npos) << errors;
  std::string line = errors.substr(line_at, errors.find('\n', line_at) - line_at);
  if (line.ends_with('\r')) line.pop_back();  // a Windows program's line end
  EXPECT_NE(line.find("backups/app-20200101-120000.db"), std::string::npos) << line;
  EXPECT_EQ(errors.find(kDamaged, line_at + 1), std::string::npos) << errors;

  EXPECT_EQ(health, (json{{"ok", false}, {"message", line}}));
  const json refused = {{"error", line}};
  EXPECT_EQ(first_change, refused);
  EXPECT_EQ(body_of(s.post_json("/api/videos/1/stars", R"({"star_count":3})")), refused);
  EXPECT_EQ(body_of(s.post_json("/api/videos/bulk_tags", R"({"video_ids":[1,2],"tag":"a"})")), refused);
  EXPECT_EQ(body_of(s.post_json("/api/videos/tags_batch", R"({"changes":[{"video_id":1,"tags":"b"}]})")), refused);
  for (const char* flag : {"false", "true"}) {
    EXPECT_EQ(body_of(s.get(std::string("/api/videos?show_ignored=") + flag)), refused) << flag;
  }
  // The banner's download: the damaged file as it is.
  auto download = s.get("/api/backup-db");
  ASSERT_TRUE(download);
  EXPECT_EQ(download->status, 200);
  EXPECT_EQ(download->body, damaged_bytes);

  EXPECT_EQ(read_file(s.file("app.db")), damaged_bytes);
}

TEST(DamagedCatalogueApi, DamageMetByALaterReadIsToldAndThenRefusesChanges) {
  ServerUnderTest s(ServerUnderTest::later);
  { Database made(s.file("app.db"), system_clock()); }
  fill_catalogue(s.file("app.db"), 3000);
  s.start();
  EXPECT_EQ(body_of(s.get("/api/catalogue-health")), (json{{"ok", true}, {"message", ""}}));

  damage_videos_page(s.file("app.db"), 5);  // while the program runs, before the listing read it
  const json listing = body_of(s.get("/api/videos"));
  ASSERT_TRUE(listing.is_object()) << listing;
  const std::string told = listing.value("error", "");
  EXPECT_TRUE(told.starts_with(std::string(kDamaged) + "app.db")) << told;

  const json health = body_of(s.get("/api/catalogue-health"));
  EXPECT_EQ(health, (json{{"ok", false}, {"message", told}}));
  EXPECT_EQ(body_of(s.post_json("/api/videos/1/stars", R"({"star_count":3})")), (json{{"error", told}}));
  EXPECT_EQ(sql_text("SELECT star_count FROM videos WHERE id = 1", s.file("app.db")), "0");
}

}  // namespace
}  // namespace kestrava::testing
