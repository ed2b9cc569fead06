// Automatic backups through the real program: a copy at start when the catalogue changed,
// the newest 7 kept, a damaged source never copied, and a start refused on a file that is no
// database, with neither file touched.
#include "keeping/keeping_support.h"

#include <regex>

#include "faults/relaunch.h"
#include "support/raw_sql.h"

namespace kestrava::testing {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> copies(const ServerUnderTest& s) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(s.file("backups"), ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Polls the folder every 20 ms for up to 10 s and returns as soon as `ok` accepts the listing. A
// timeout returns false rather than failing, so the caller can print the names it found.
bool wait_for_copies(const ServerUnderTest& s, const std::function<bool(const std::vector<std::string>&)>& ok) {
  for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
    if (ok(copies(s))) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// An app.db with `n` records, made before the program starts.
void make_catalogue(ServerUnderTest& s, int n) {
  // The recursive query counts from 1 to n, one record per number. Each record carries 200
  // characters of tags to give the file bulk: 2000 records hold at least 400,000 bytes, which the
  // torn-page test relies on.
  sql_exec("CREATE TABLE videos (id INTEGER NOT NULL, filename VARCHAR, file_path VARCHAR, has_thumbnail BOOLEAN, "
           "tags VARCHAR, star_count INTEGER, score INTEGER, play_count INTEGER, file_size FLOAT, duration FLOAT, "
           "added_at DATETIME, last_accessed DATETIME, file_mtime DATETIME, comment1 VARCHAR, comment2 VARCHAR, "
           "comment3 VARCHAR, PRIMARY KEY (id));"
           "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " + std::to_string(n) + ") "
           "INSERT INTO videos (file_path, tags) SELECT '/v/' || i || '.mp4', printf('%.200c', 'x') FROM k",
           s.file("app.db"));
}

TEST(AutoBackups, ACopyAtStartWhenChangedAndTheNewestSevenAreKept) {
  ServerUnderTest s(ServerUnderTest::later);
  fs::create_directories(s.file("backups"));
  make_catalogue(s, 500);
  // Seven older copies, made before the catalogue's last change, and a file of another name.
  for (int day = 1; day <= 7; ++day) {
    const std::string name = "backups/app-2020010" + std::to_string(day) + "-120000.db";
    fs::copy_file(s.file("app.db"), s.file(name));
    fs::last_write_time(s.file(name), fs::file_time_type::clock::now() - std::chrono::hours(24 * (10 - day)));
  }
  sql_exec("UPDATE videos SET tags = 'changed' WHERE id = 1", s.file("app.db"));
  s.write_file("backups/notes.txt", "mine");
  s.start();

  ASSERT_TRUE(wait_for_copies(s, [](const auto& c) { return c.size() == 8 && c.front() == "app-20200102-120000.db"; }))
      << ::testing::PrintToString(copies(s));
  const std::vector<std::string> after_start = copies(s);
  EXPECT_TRUE(std::regex_match(after_start[6], std::regex(R"(app-\d{8}-\d{6}\.db)"))) << after_start[6];
  EXPECT_EQ(after_start[7], "notes.txt");
  const std::string newest = s.file("backups/" + after_start[6]);
  EXPECT_EQ(sql_text("PRAGMA quick_check", newest), "ok");
  EXPECT_EQ(sql_text("SELECT COUNT(*) FROM videos", newest), "500");

  // Started again with nothing changed: no new copy. The attempt at start ends by removing
  // the copies beyond seven, made or not: once the oldest planted here is gone, any copy it
  // would have made is there to be seen.
  ::kill(s.pid(), SIGKILL);
  ASSERT_TRUE(s.wait_for_exit(5s));
  fs::copy_file(newest, s.file("backups/app-20000101-120000.db"));
  {
    Relaunched again(s);
    ASSERT_TRUE(wait_for_copies(s, [](const auto& c) { return c.front() != "app-20000101-120000.db"; }))
        << ::testing::PrintToString(copies(s));
    EXPECT_EQ(copies(s), after_start);
  }
}

TEST(AutoBackups, ADamagedSourceIsNeverCopiedAndTheOlderCopyStays) {
  ServerUnderTest s(ServerUnderTest::later);
  make_catalogue(s, 2000);
  fs::create_directories(s.file("backups"));
  fs::copy_file(s.file("app.db"), s.file("backups/app-20200101-120000.db"));
  fs::last_write_time(s.file("backups/app-20200101-120000.db"), fs::file_time_type::clock::now() - std::chrono::hours(48));
  const std::string old_copy = read_file(s.file("backups/app-20200101-120000.db"));
  sql_exec("UPDATE videos SET tags = 'changed' WHERE id = 1", s.file("app.db"));
  // Tear a page in the middle of the table: the header and the schema stay readable.
  {
    std::string bytes = read_file(s.file("app.db"));
    ASSERT_GT(bytes.size(), 40u * 4096);
    for (std::size_t i = 20 * 4096; i < 21 * 4096; ++i) bytes[i] = static_cast<char>(0xA5);
    write_file(s.file("app.db"), bytes);
  }
  s.start();
  ASSERT_TRUE(s.wait_for_output("", 1s));
  bool reported = false;
  for (auto until = std::chrono::steady_clock::now() + 10s; !reported && std::chrono::steady_clock::now() < until;) {
    reported = s.errors().find("自動バックアップに失敗しました") != std::string::npos;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(reported) << s.errors();
  EXPECT_EQ(copies(s), std::vector<std::string>{"app-20200101-120000.db"});
  EXPECT_EQ(read_file(s.file("backups/app-20200101-120000.db")), old_copy);
}

// A zero-length file would open as a new, empty catalogue: with a copy beside it, it stops the
// start as a damaged file does.
TEST(AutoBackups, AFileThatIsNoDatabaseOrEmptiedStopsTheStartNamingTheNewestCopy) {
  for (const std::string& content : {std::string(8192, 'z'), std::string()}) {
    SCOPED_TRACE(content.size());
    ServerUnderTest s(ServerUnderTest::later);
    s.write_file("app.db", content);
    s.write_file("backups/app-20200101-120000.db", "older");
    s.write_file("backups/app-20200102-120000.db", "newest");
    s.options().streams = ServerOptions::Streams::captured;
    EXPECT_THROW(s.start(), std::runtime_error);  // no address comes
    const auto status = s.wait_for_exit(5s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
    const std::string errors = s.errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("app.db をデータベースとして開けません"), std::string::npos) << errors;
    EXPECT_NE(errors.find("backups/app-20200102-120000.db"), std::string::npos) << errors;
    EXPECT_EQ(read_file(s.file("app.db")), content);
    EXPECT_EQ(read_file(s.file("backups/app-20200102-120000.db")), "newest");
    EXPECT_FALSE(fs::exists(s.file("app.db-journal")));
  }
}

TEST(AutoBackups, AnEmptiedFileWithoutACopyIsANewCatalogue) {
  ServerUnderTest s(ServerUnderTest::later);
  s.write_file("app.db", "");
  s.start();
  auto listing = s.get("/api/videos");
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->body, "[]");
}

}  // namespace
}  // namespace kestrava::testing
