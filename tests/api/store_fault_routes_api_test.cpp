// Every route of the route table against each database fault the user can act on — a read-only
// file, a lock held by another program, a full disk, a file damaged inside — through the real
// program: no route answers a bare 500 or another text than the fault's own sentence, every
// change answers that sentence and never success, reads that cannot read say so too, and the
// catalogue's file is left byte for byte as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/database.h"
#include "store/sqlite.h"
#include "store/store_fault.h"
#include "support/catalogue_damage.h"
#include "support/file_faults.h"
#include "support/raw_sql.h"
#include "support/server_harness.h"
#include "support/test_env.h"

namespace kestrava::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// What a route does with the catalogue.
enum class Touch {
  none,   // answers without it (or only the program's own journals)
  read,   // reads it
  write,  // changes it: under every fault here, the change cannot be made
  task,   // starts a task (the task tells its own failure in the log)
};

struct RouteCall {
  const char* method;
  const char* target;
  const char* body;  // JSON; for the import, the CSV file's text
  Touch touch;
};

// The route table, one call per row, each with a body that changes something. Left out: the
// shutdown and the restart, which end the program and touch no catalogue.
const std::vector<RouteCall> kRoutes = {
    {"GET", "/api/heartbeat", "", Touch::none},
    {"GET", "/", "", Touch::none},
    {"GET", "/api/select-folder", "", Touch::none},
    {"GET", "/api/status", "", Touch::none},
    {"GET", "/api/cancel", "", Touch::none},
    {"GET", "/api/backup-db", "", Touch::read},
    {"GET", "/api/export-csv", "", Touch::read},
    {"POST", "/api/import-csv", "ID,Filename,File Path,Tags,Star Count\r\n1,a.mp4,a.mp4,\"x, y\",5\r\n", Touch::write},
    {"POST", "/api/import-csv/preview", "ID,Filename,File Path,Tags,Star Count\r\n1,a.mp4,a.mp4,\"x, y\",5\r\n", Touch::read},
    // With no import to take back it answers its own sentence, whether or not it can read.
    {"POST", "/api/import-csv/undo", "", Touch::none},
    {"GET", "/api/ui-settings", "", Touch::read},
    {"POST", "/api/ui-settings", R"({"ui_state":{"sort":"name"}})", Touch::write},
    {"GET", "/api/settings", "", Touch::read},
    {"POST", "/api/settings", R"({"video_dir":"V2","thumb_size":320})", Touch::write},
    {"GET", "/api/start-scan", "", Touch::task},
    {"GET", "/api/clean-ghosts", "", Touch::task},
    {"GET", "/api/clean-ghosts/preview", "", Touch::read},
    {"GET", "/api/start-thumbnails", "", Touch::task},
    {"GET", "/api/update-metadata", "", Touch::task},
    {"GET", "/api/videos/add_folder_tags", "", Touch::task},
    {"GET", "/api/videos?show_ignored=false", "", Touch::read},
    {"GET", "/api/videos?show_ignored=true", "", Touch::read},
    {"GET", "/api/logs", "", Touch::none},
    {"GET", "/api/play/1", "", Touch::write},  // counts the play
    {"POST", "/api/videos/1/open_folder", "", Touch::read},
    {"POST", "/api/play_multiple", R"({"video_ids":[1]})", Touch::write},
    {"POST", "/api/videos/rebuild_thumbnails", R"({"video_ids":[1]})", Touch::task},
    {"POST", "/api/videos/1/tags", R"({"tags":"new"})", Touch::write},
    {"POST", "/api/videos/bulk_tags", R"({"video_ids":[1],"tag":"new"})", Touch::write},
    {"POST", "/api/videos/bulk_remove_tags", R"({"video_ids":[1],"tag":"a"})", Touch::write},
    {"POST", "/api/videos/rename_tag", R"({"old_tag":"a","new_tag":"b"})", Touch::write},
    {"POST", "/api/videos/clear_auto_tags", R"({"video_ids":[1]})", Touch::write},
    {"POST", "/api/videos/clear_tags", R"({"video_ids":[1]})", Touch::write},
    {"POST", "/api/videos/tags_batch", R"({"changes":[{"video_id":1,"tags":"t"}]})", Touch::write},
    {"POST", "/api/videos/1/stars", R"({"star_count":4})", Touch::write},
    {"POST", "/api/videos/bulk_stars", R"({"video_ids":[1],"star_count":4})", Touch::write},
    {"POST", "/api/videos/delete", R"({"video_ids":[3]})", Touch::write},
    {"POST", "/api/videos/remove_from_db", R"({"video_ids":[1]})", Touch::write},
    {"POST", "/api/videos/restore_from_db", R"({"video_ids":[2]})", Touch::write},
    {"POST", "/api/videos/reset_registration", R"({"video_ids":[1]})", Touch::write},
    {"GET", "/api/videos/incomplete_thumbs", "", Touch::read},
    {"GET", "/api/thumbnails/completed?after=0", "", Touch::none},
    {"GET", "/api/duplicates", "", Touch::read},
    {"GET", "/api/start-hashes", "", Touch::task},
    {"GET", "/api/videos/media", "", Touch::read},
    {"GET", "/api/start-strips", "", Touch::task},
    // With no strip file it needs no record to answer.
    {"GET", "/api/strips", "", Touch::none},
    {"GET", "/api/strip-settings", "", Touch::read},
    {"POST", "/api/strip-settings", R"({"frame_count":32})", Touch::write},
    {"GET", "/api/catalogue-version", "", Touch::none},
    {"GET", "/api/catalogue-health", "", Touch::none},
};

// Video 1 shown (its file present), 2 hidden, 3 a file to delete; one setting.
void seed(ServerUnderTest& s) {
  { Database made(s.file("app.db"), system_clock()); }
  s.write_file("frontend/index.html", "<p>page</p>");
  s.write_file("a.mp4", "not really a video");
  s.write_file("c.mp4", "another");
  sql_exec("INSERT INTO videos (id, filename, file_path, tags, star_count, comment3) VALUES "
           "(1, 'a.mp4', '" + s.file("a.mp4") + "', 'a, 人物_x', 0, ''), "
           "(2, 'b.mp4', '" + s.file("b.mp4") + "', 'b', 1, 'ignored'), "
           "(3, 'c.mp4', '" + s.file("c.mp4") + "', '', 0, '');"
           "INSERT INTO settings (\"key\", value) VALUES ('VIDEO_DIR', '" + s.workdir().string() + "');",
           s.file("app.db"));
}

struct Answer {
  int status = 0;
  std::string body;
  std::string type;
};

// Every call at once, each on its own connection: a lock makes each wait out the busy
// timeout, side by side rather than one after another.
std::vector<Answer> call_all(const ServerUnderTest& s) {
  std::vector<Answer> answers(kRoutes.size());
  std::vector<std::thread> callers;
  for (std::size_t i = 0; i < kRoutes.size(); ++i) {
    callers.emplace_back([&s, &answers, i] {
      auto client = s.new_client();
      client->set_read_timeout(60s);
      const RouteCall& c = kRoutes[i];
      const httplib::MultipartFormDataItems upload = {{"file", c.body, "tags.csv", "text/csv"}};
      httplib::Result r = std::string(c.method) == "GET"           ? client->Get(c.target)
                          : std::string(c.target).starts_with("/api/import-csv") && *c.body ? client->Post(c.target, upload)
                                                                     : client->Post(c.target, *c.body ? c.body : "{}", "application/json");
      if (r) answers[i] = {r->status, r->body, r->get_header_value("Content-Type")};
    });
  }
  for (auto& t : callers) t.join();
  return answers;
}

// The `error` of a JSON reply, or nullopt for any other reply.
std::optional<std::string> error_of(const Answer& a) {
  if (a.type.find("json") == std::string::npos) return std::nullopt;
  const json body = json::parse(a.body, nullptr, false);
  if (!body.is_object() || !body.contains("error") || !body["error"].is_string()) return std::nullopt;
  return body["error"].get<std::string>();
}

void wait_until_idle(ServerUnderTest& s) {
  for (auto until = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < until;) {
    auto r = s.get("/api/status");
    if (r && r->body.find(R"("is_running":false)") != std::string::npos) return;
    std::this_thread::sleep_for(50ms);
  }
  ADD_FAILURE() << "a task did not end";
}

// Runs every route and checks the answers against the fault's sentence (`told` says whether
// an error tells it: some replies put words of their own before it); `reads_fail`:
// a read cannot read either. `before`: the file's bytes, read before the fault was made (a
// file read in the test's own process would give up the lock it holds there).
void expect_every_route_tells(ServerUnderTest& s, const std::string& before,
                              const std::function<bool(const std::string&)>& told, bool reads_fail) {
  const std::vector<Answer> answers = call_all(s);
  wait_until_idle(s);
  for (std::size_t i = 0; i < kRoutes.size(); ++i) {
    const RouteCall& c = kRoutes[i];
    const Answer& a = answers[i];
    SCOPED_TRACE(std::string(c.method) + " " + c.target + " → " + std::to_string(a.status) + " " + a.body.substr(0, 300));
    EXPECT_EQ(a.status, 200);
    const std::optional<std::string> error = error_of(a);
    // A route that needs no catalogue may fail for its own reasons (no folder chooser, say).
    if (error && c.touch != Touch::none) {
      EXPECT_TRUE(told(*error)) << *error;
    }
    if (c.touch == Touch::write || (c.touch == Touch::read && reads_fail)) {
      EXPECT_TRUE(error.has_value());
    }
  }
  EXPECT_TRUE(read_file(s.file("app.db")) == before) << "the catalogue's file changed";
  EXPECT_EQ(s.errors().find("failed:"), std::string::npos) << s.errors();
}

std::function<bool(const std::string&)> telling(const std::string& sentence) {
  return [sentence](const std::string& e) { return e.find(sentence) != std::string::npos; };
}

TEST(StoreFaultRoutes, AReadOnlyFileAnswersEveryChangeInItsWords) {
  ServerUnderTest s(ServerUnderTest::later);
  seed(s);
  const std::string before = read_file(s.file("app.db"));
  ImmutableFile read_only(s.file("app.db"));
  if (!read_only.made()) GTEST_SKIP() << "chattr +i is not available on this file system or to this user";
  s.start();
  expect_every_route_tells(s, before, telling(read_only_message("app.db")), false);
}

TEST(StoreFaultRoutes, ALockHeldByAnotherProgramIsNamedOnEveryRouteThatNeedsTheFile) {
  ServerUnderTest s(ServerUnderTest::later);
  seed(s);
  s.start();
  wait_until_idle(s);
  const std::string before = read_file(s.file("app.db"));
  Connection other(s.file("app.db"));
  other.exec("BEGIN EXCLUSIVE");  // neither reading nor writing passes it
  expect_every_route_tells(s, before, telling(locked_message("app.db")), true);
}

TEST(StoreFaultRoutes, AFullDiskAnswersEveryChangeInItsWords) {
  if (testing_windows_build()) {
    GTEST_SKIP() << "AFullDiskAnswersEveryChangeInItsWords: Wine reports a full Unix disk to a Windows "
                    "program as an I/O error, so the catalogue does not even open";
  }
  ServerUnderTest s(ServerUnderTest::later);
  SmallDisk disk(s.workdir().string(), "2m");
  if (!disk.mounted()) GTEST_SKIP() << "AFullDiskAnswersEveryChangeInItsWords: " << disk.reason();
  seed(s);
  std::filesystem::create_directories(s.file("thumbnails"));
  std::filesystem::create_directories(s.file("backups"));
  const std::string before = read_file(s.file("app.db"));
  disk.fill();
  s.start();
  expect_every_route_tells(s, before, telling(full_message("app.db")), false);
}

TEST(StoreFaultRoutes, AFileDamagedInsideAnswersEveryChangeWithTheDamage) {
  ServerUnderTest s(ServerUnderTest::later);
  seed(s);
  sql_exec("WITH RECURSIVE k(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM k WHERE i < 600) "
           "INSERT INTO videos (id, file_path, tags, comment3) SELECT i, '/v/' || i, printf('%.200c', 'x'), '' FROM k",
           s.file("app.db"));
  damage_videos_page(s.file("app.db"), 3);
  const std::string before = read_file(s.file("app.db"));
  s.start();
  expect_every_route_tells(s, before, telling("データベースが壊れています: app.db"), false);
}

}  // namespace
}  // namespace kestrava::testing
