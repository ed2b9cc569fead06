// One cell another program stored in a form no column of ours holds, in a catalogue larger
// than the listing's batch: that cell is listed as null and exported as empty text, the record
// is told once on standard error, every other record is served as before, and the record can
// still be edited without its stored value being lost. Through the real program.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "store/database.h"
#include "support/catalogue_damage.h"
#include "support/raw_sql.h"
#include "support/server_harness.h"

namespace kestrava::testing {
namespace {

using nlohmann::json;

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(UnreadableCellsApi, OneBadCellIsOneNullAndTheRestIsServed) {
  ServerUnderTest s(ServerUnderTest::later);
  { Database made(s.file("app.db"), system_clock()); }
  fill_catalogue(s.file("app.db"), 4500);
  struct Bad {
    int id;
    const char* column;
    const char* stored;  // as another program wrote it
  } bad[] = {
      {2500, "added_at", "'yesterday'"},  // in the listing's second batch
      {7, "star_count", "'three'"},
      {8, "duration", "'1:23'"},
      {9, "file_size", "9e999"},  // infinite: JSON has no form for it
      {10, "has_thumbnail", "x'00'"},
  };
  for (const Bad& b : bad) {
    sql_exec(std::string("UPDATE videos SET ") + b.column + " = " + b.stored + " WHERE id = " + std::to_string(b.id),
             s.file("app.db"));
  }
  sql_exec("UPDATE videos SET added_at = '2026-01-02 03:04:05.000000', star_count = 2 WHERE id = 11", s.file("app.db"));
  s.start();

  for (int round = 0; round < 2; ++round) {
    auto r = s.get("/api/videos");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body.substr(0, 300);
    const json listing = json::parse(r->body);
    ASSERT_EQ(listing.size(), 4500u);
    for (const Bad& b : bad) EXPECT_TRUE(listing[b.id - 1][b.column].is_null()) << b.column << " " << listing[b.id - 1];
    EXPECT_EQ(listing[2499]["file_path"], "/v/2500.mp4");
    EXPECT_EQ(listing[10]["added_at"], "2026-01-02T03:04:05");
    EXPECT_EQ(listing[10]["star_count"], 2);
  }
  auto exported = s.get("/api/export-csv");
  ASSERT_TRUE(exported);
  EXPECT_EQ(exported->status, 200);
  EXPECT_NE(exported->body.find("\r\n7,7.mp4,/v/7.mp4," + std::string(200, 'x') + ",\r\n"), std::string::npos);
  EXPECT_NE(exported->body.find("\r\n4500,4500.mp4,"), std::string::npos);

  // Each such record told once, whatever read it how often.
  const std::string errors = s.errors();
  for (const Bad& b : bad) {
    EXPECT_EQ(count_of(errors, "videos の " + std::to_string(b.id) + " 番のレコード"), 1u) << b.id << "\n" << errors;
  }
  EXPECT_NE(errors.find("added_at = 'yesterday'"), std::string::npos) << errors;

  // Edited as any record; the value it could not read stays in the file as it was.
  auto edit = s.post_json("/api/videos/2500/stars", R"({"star_count":4})");
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->body, R"({"status":"success"})");
  auto tags = s.post_json("/api/videos/7/tags", R"({"tags":"a, b"})");
  ASSERT_TRUE(tags);
  EXPECT_EQ(tags->body, R"({"status":"success"})");
  EXPECT_EQ(sql_text("SELECT star_count || ' ' || added_at FROM videos WHERE id = 2500", s.file("app.db")), "4 yesterday");
  EXPECT_EQ(sql_text("SELECT tags || ' ' || star_count FROM videos WHERE id = 7", s.file("app.db")), "a, b three");
}

}  // namespace
}  // namespace kestrava::testing
