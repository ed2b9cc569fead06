// Database faults the user can act on, through the real program: a read-only file starts with
// a warning and keeps serving the listing, and an edit then names the cause; a lock held by
// another program past the busy timeout is named as such, and the next edit after it goes
// through.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "store/database.h"
#include "store/sqlite.h"
#include "store/store_fault.h"
#include "support/file_faults.h"
#include "support/log_wait.h"
#include "support/raw_sql.h"
#include "support/server_harness.h"

namespace kestrava::testing {
namespace {

constexpr const char* kOneVideo =
    "INSERT INTO videos (id, filename, file_path, star_count, comment3) VALUES (1, 'a.mp4', 'a', 0, '')";

using namespace std::chrono_literals;

std::string stars_error(const std::string& file) {
  return R"({"error":")" + (file == "read-only" ? read_only_message("app.db") : locked_message("app.db")) + R"("})";
}

TEST(StoreFaultApi, AReadOnlyFileWarnsAtStartKeepsListingAndEditsNameTheCause) {
  ServerUnderTest s(ServerUnderTest::later);
  { Database made(s.file("app.db"), system_clock()); }
  sql_exec(kOneVideo, s.file("app.db"));
  // A file of an earlier version, without the tables Kestrava now keeps beside the two: they
  // cannot be made on a read-only file, and the catalogue is served all the same.
  sql_exec("DROP TABLE video_hashes; DROP TABLE video_media;", s.file("app.db"));
  ImmutableFile read_only(s.file("app.db"));
  if (!read_only.made()) {
    GTEST_SKIP() << "chattr +i is not available on this file system or to this user, and a "
                    "permission bit does not stop root from writing";
  }
  s.start();

  EXPECT_NE(s.errors().find("警告: " + read_only_message("app.db")), std::string::npos) << s.errors();
  auto listing = s.get("/api/videos");
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->status, 200);
  EXPECT_NE(listing->body.find(R"("id":1,"filename":"a.mp4")"), std::string::npos) << listing->body;
  EXPECT_EQ(s.get("/api/status")->status, 200);

  auto edit = s.post_json("/api/videos/1/stars", R"({"star_count":3})");
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->status, 200);
  EXPECT_EQ(edit->body, stars_error("read-only"));
  EXPECT_EQ(sql_text("SELECT star_count FROM videos", s.file("app.db")), "0");

  // A task meeting the fault logs the same sentence (the record's file is missing, so the
  // cleanup tries to remove it).
  ASSERT_EQ(s.get("/api/clean-ghosts")->status, 200);
  EXPECT_TRUE(wait_for_log(s, "エラー: " + read_only_message("app.db"), 10s));
  EXPECT_EQ(sql_text("SELECT count(*) FROM videos", s.file("app.db")), "1");
}

// The warning is the first thing the program writes: with a standard error whose reader has
// gone, writing it must not end the program.
TEST(StoreFaultApi, TheWarningOfAReadOnlyFileIntoABrokenPipeDoesNotEndTheProgram) {
  ServerOptions broken;
  broken.streams = ServerOptions::Streams::broken_pipe;
  ServerUnderTest s(ServerUnderTest::later, broken);
  { Database made(s.file("app.db"), system_clock()); }
  ImmutableFile read_only(s.file("app.db"));
  if (!read_only.made()) GTEST_SKIP() << "chattr +i is not available on this file system or to this user";
  s.start();
  auto listing = s.get("/api/videos");
  ASSERT_TRUE(listing) << "the program ended";
  EXPECT_EQ(listing->status, 200);
}

TEST(StoreFaultApi, ALockHeldByAnotherProgramIsNamedAndTheNextEditGoesThrough) {
  ServerUnderTest s;
  sql_exec(kOneVideo, s.file("app.db"));
  EXPECT_EQ(s.errors().find("警告"), std::string::npos) << s.errors();
  Connection other(s.file("app.db"));
  other.exec("BEGIN IMMEDIATE");  // another program's write transaction

  // Readers still pass while the other program holds its write lock.
  EXPECT_NE(s.get("/api/videos")->body.find(R"("id":1)"), std::string::npos);
  EXPECT_EQ(s.get("/api/status")->status, 200);
  auto edit = s.post_json("/api/videos/1/stars", R"({"star_count":3})");  // after the 5 s busy timeout
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->status, 200);
  EXPECT_EQ(edit->body, stars_error("locked"));

  other.exec("ROLLBACK");
  auto again = s.post_json("/api/videos/1/stars", R"({"star_count":3})");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body.find("error"), std::string::npos) << again->body;
  EXPECT_EQ(sql_text("SELECT star_count FROM videos", s.file("app.db")), "3");
}

}  // namespace
}  // namespace kestrava::testing
