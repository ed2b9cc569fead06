// The unit of work's rules, its failed commit, and the queries' selections.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "store/database.h"
#include "store/unit_of_work.h"
#include "support/raw_sql.h"
#include "support/test_env.h"

namespace kestrava {
namespace {

using testing::sql_exec;
using testing::sql_text;
using testing::TempWorkdir;

// Three committed records: paths p1..p3, tags t1..t3.
void seed(int n = 3) {
  UnitOfWork uow(testing::test_db());
  for (int i = 1; i <= n; ++i) {
    // On an empty table the ids come out as 1 to n, so tests can take find_video(2) to be the
    // record with path p2 and tags t2.
    Video v = uow.add_video();
    v.set_file_path("p" + std::to_string(i));
    v.set_tags("t" + std::to_string(i));
  }
  uow.commit();
}

// Keeps the order of the records, so comparing the result with a list checks a query's order as
// well as its selection.
std::vector<std::int64_t> ids_of(const std::vector<Video>& vs) {
  std::vector<std::int64_t> ids;
  for (const Video& v : vs) ids.push_back(v.id());
  return ids;
}

TEST(UnitOfWorkTest, NothingIsWrittenBeforeCommitAndCloseDiscards) {
  TempWorkdir dir;
  seed();
  {
    UnitOfWork uow(dir.db());
    uow.find_video(1)->set_tags("changed");
    uow.remove(*uow.find_video(2));
    uow.add_video().set_file_path("new");
    uow.add_setting("K", "V");
    // Raw SQL looks at the file while the unit is still open, so a change written early would show
    // here.
    EXPECT_EQ(sql_text("SELECT group_concat(tags, ',') FROM videos"), "t1,t2,t3");
    EXPECT_EQ(sql_text("SELECT count(*) FROM settings"), "0");
  }  // closed without commit
  EXPECT_EQ(sql_text("SELECT group_concat(tags, ',') FROM videos"), "t1,t2,t3");

  UnitOfWork uow(dir.db());
  uow.find_video(1)->set_tags("changed");
  uow.remove(*uow.find_video(2));
  uow.add_video().set_file_path("new");
  uow.commit();
  // Row 2 is gone, and the new row gets id 4, one above the highest. It shows as "4=" because
  // unset tags are stored as empty text; a NULL would make the joined text NULL, and group_concat
  // would leave the row out.
  EXPECT_EQ(sql_text("SELECT group_concat(id || '=' || tags, ',') FROM videos"), "1=changed,3=t3,4=");
}

TEST(UnitOfWorkTest, QueriesSeeOnlyStoredValuesAndKeepPendingChanges) {
  TempWorkdir dir;
  seed();
  UnitOfWork uow(dir.db());
  uow.add_video().set_file_path("pending");
  // A query does not write pending changes first, so a record just added is not found until the
  // commit.
  EXPECT_FALSE(uow.find_video_by_path("pending"));
  EXPECT_EQ(ids_of(uow.all_videos()), (std::vector<std::int64_t>{1, 2, 3}));

  Video one = *uow.find_video(1);
  one.set_comment3(kIgnoredMarker);
  one.set_tags("zzz");
  // Selection goes by the stored row, where comment3 is still empty and tags still t1. Video 1
  // therefore counts as unmarked, although its record already says otherwise.
  EXPECT_TRUE(uow.videos_by_marker(true).empty());
  EXPECT_TRUE(uow.videos_with_tags_like("zzz").empty());
  auto shown = uow.videos_by_marker(false);
  ASSERT_EQ(ids_of(shown), (std::vector<std::int64_t>{1, 2, 3}));
  // The query hands back the record already loaded and leaves its pending values in place, so what
  // it returns need not match the condition it selected by.
  EXPECT_TRUE(shown[0].same_as(one));
  EXPECT_EQ(shown[0].comment3(), "ignored");
  EXPECT_EQ(shown[0].tags(), "zzz");
}

TEST(UnitOfWorkTest, OneObjectPerRow) {
  TempWorkdir dir;
  seed();
  UnitOfWork uow(dir.db());
  // A Video is a handle: copies refer to one record within the unit. Whichever query finds the row
  // must lead to that record, or two holders could change the same video without seeing each
  // other's values.
  Video v = *uow.find_video(2);
  EXPECT_TRUE(uow.find_video_by_path("p2")->same_as(v));
  EXPECT_TRUE(uow.all_videos()[1].same_as(v));
  EXPECT_TRUE(uow.videos_by_ids({2})[0].same_as(v));
  EXPECT_TRUE(uow.videos_with_tags_like("t2")[0].same_as(v));
  EXPECT_TRUE(uow.find_setting("none") == std::nullopt);
  uow.add_setting("K", "V");
  uow.commit();
  EXPECT_TRUE(uow.find_setting("K")->same_as(*uow.find_setting("K")));
}

TEST(UnitOfWorkTest, AfterCommitRecordsReReadTheirRows) {
  TempWorkdir dir;
  seed();
  UnitOfWork mine(dir.db());
  auto all = mine.all_videos();
  Video v1 = all[0], v2 = all[1];
  {
    UnitOfWork other(dir.db());
    other.find_video(1)->set_star_count(5);
    // Deletes a row that mine has loaded, to show below what a later read of v2 does.
    other.remove(*other.find_video(2));
    other.commit();
  }
  EXPECT_EQ(v1.star_count(), 0);  // no commit here yet: the values read stay
  EXPECT_EQ(v2.tags(), "t2");
  // Nothing is pending, yet the commit still makes loaded records stale, so the next read goes
  // back to the row: v1 sees 5, and v2 finds no row and throws.
  mine.commit();
  EXPECT_EQ(v1.star_count(), 5);
  EXPECT_THROW(v2.tags(), RecordGone);
  EXPECT_EQ(v2.id(), 2);  // the identity stays known for error lines
}

TEST(UnitOfWorkTest, OnlyTheChangedColumnsAreWritten) {
  TempWorkdir dir;
  seed();
  UnitOfWork mine(dir.db());
  Video v = *mine.find_video(1);
  {
    UnitOfWork other(dir.db());
    // Changes a column of the row that v has already loaded, so v still holds the old count of 0.
    // An update that wrote the whole row would put that 0 back over the 4.
    other.find_video(1)->set_star_count(4);
    other.commit();
  }
  v.set_tags("mine");
  mine.commit();
  EXPECT_EQ(sql_text("SELECT tags || ',' || star_count FROM videos WHERE id = 1"), "mine,4");
}

TEST(UnitOfWorkTest, ASetValueOfAStaleRecordStaysPendingAndReadable) {
  TempWorkdir dir;
  seed();
  UnitOfWork uow(dir.db());
  Video v = *uow.find_video(1);
  // Makes v stale, so its values have to be read from the row again.
  uow.commit();
  // Changes both columns behind the unit's back: star_count proves that the row was read again,
  // tags that the reading did not replace the pending text.
  sql_exec("UPDATE videos SET tags = 'elsewhere', star_count = 2 WHERE id = 1");
  v.set_tags("mine");
  EXPECT_EQ(v.tags(), "mine");
  EXPECT_EQ(v.star_count(), 2);  // re-read, keeping the pending tags
  EXPECT_EQ(v.tags(), "mine");
  uow.commit();
  EXPECT_EQ(sql_text("SELECT tags FROM videos WHERE id = 1"), "mine");
}

TEST(UnitOfWorkTest, AfterCloseReadValuesStayAndExpiredOnesFail) {
  TempWorkdir dir;
  seed();
  // Declared outside the blocks so that the records outlive their units of work.
  Video read_only, committed;
  {
    UnitOfWork uow(dir.db());
    read_only = *uow.find_video(1);
    // Closing without a commit leaves the loaded values in the record, so they can still be read
    // afterwards.
    uow.close();
  }
  EXPECT_EQ(read_only.tags(), "t1");
  EXPECT_EQ(read_only.row().file_path, "p1");
  {
    UnitOfWork uow(dir.db());
    committed = *uow.find_video(2);
    committed.set_star_count(3);
    // The commit makes the values stale and the unit closes before they are read again. With no
    // unit left to fetch the row, even a column that was never changed cannot be read.
    uow.commit();
  }
  EXPECT_THROW(committed.tags(), DetachedRecord);
  EXPECT_THROW(committed.row(), DetachedRecord);
}

// A closed unit of work never silently starts again, and a change set on one of its records
// fails at once instead of being lost at a commit that cannot come.
TEST(UnitOfWorkTest, AClosedUnitAndItsRecordsRefuseEveryChange) {
  TempWorkdir dir;
  seed();
  UnitOfWork uow(dir.db());
  Video loaded = *uow.find_video(1);
  Video added = uow.add_video();
  Setting setting = uow.add_setting("K", "V");
  uow.close();
  uow.close();  // a second close does nothing

  // Queries, additions, removal and commit all refuse alike, so a caller holding a closed unit
  // cannot mistake it for one that found nothing.
  EXPECT_THROW(uow.find_video(1), UnitOfWorkClosed);
  EXPECT_THROW(uow.find_video_by_path("p1"), UnitOfWorkClosed);
  EXPECT_THROW(uow.find_setting("K"), UnitOfWorkClosed);
  EXPECT_THROW(uow.all_videos(), UnitOfWorkClosed);
  EXPECT_THROW(uow.videos_by_ids({1}), UnitOfWorkClosed);
  EXPECT_THROW(uow.videos_by_marker(false), UnitOfWorkClosed);
  EXPECT_THROW(uow.videos_with_tags_like("t"), UnitOfWorkClosed);
  EXPECT_THROW(uow.add_video(), UnitOfWorkClosed);
  EXPECT_THROW(uow.add_setting("A", "B"), UnitOfWorkClosed);
  EXPECT_THROW(uow.remove(loaded), UnitOfWorkClosed);
  EXPECT_THROW(uow.commit(), UnitOfWorkClosed);

  EXPECT_THROW(loaded.set_tags("lost"), DetachedRecord);
  EXPECT_THROW(added.set_file_path("lost"), DetachedRecord);
  EXPECT_THROW(setting.set_value("lost"), DetachedRecord);
  EXPECT_EQ(loaded.tags(), "t1");  // the refused value was not taken either
  // The path was never set before the close, and the refused one left no trace.
  EXPECT_EQ(added.file_path(), std::nullopt);
  EXPECT_EQ(setting.value(), "V");

  UnitOfWork moved(dir.db());
  // Moving hands over the open unit: the source then acts as closed, while the new owner goes on
  // working.
  UnitOfWork taker = std::move(moved);
  EXPECT_THROW(moved.all_videos(), UnitOfWorkClosed);
  EXPECT_EQ(taker.all_videos().size(), 3u);
  EXPECT_EQ(sql_text("SELECT group_concat(tags, ',') FROM videos"), "t1,t2,t3");
  EXPECT_EQ(sql_text("SELECT count(*) FROM settings"), "0");
}

TEST(UnitOfWorkTest, InsertDefaultsAreTakenAtTheCommit) {
  TempWorkdir dir;
  // The two times lie five minutes apart, so added_at shows whether the default was taken when the
  // record was made or when it was committed.
  const LocalDateTime made{2024, 1, 1, 0, 0, 0, 0}, committed{2024, 1, 1, 0, 5, 0, 123};
  const LocalDateTime mtime{2020, 2, 2, 2, 2, 2, 0};
  dir.clock.fix(made);
  UnitOfWork uow(dir.db());
  Video v = uow.add_video();
  v.set_file_path("x");
  v.set_file_mtime(mtime);
  v.set_tags(std::nullopt);  // an explicit NULL is not replaced by the default
  // 0 stands for a record without a row; the real id exists once the commit has inserted it.
  EXPECT_EQ(v.id(), 0);
  dir.clock.fix(committed);
  uow.commit();
  dir.clock.release();
  // Read after the clock is released, so the times below can only come from the stored row.
  VideoRow r = v.row();
  EXPECT_EQ(r.id, 1);
  EXPECT_EQ(r.added_at, committed);
  EXPECT_EQ(r.last_accessed, committed);
  EXPECT_EQ(r.file_mtime, mtime);
  EXPECT_EQ(r.has_thumbnail, false);
  EXPECT_EQ(r.tags, std::nullopt);
  EXPECT_EQ(r.star_count, 0);
  EXPECT_EQ(r.score, 0);
  EXPECT_EQ(r.play_count, 0);
  EXPECT_EQ(r.file_size, 0.0);
  EXPECT_EQ(r.duration, 0.0);
  EXPECT_EQ(r.comment1, "");
  EXPECT_EQ(r.comment2, "");
  EXPECT_EQ(r.comment3, "");
  // filename has no insert default, so it stays NULL when unset, unlike the three comments, which
  // become empty text.
  EXPECT_EQ(r.filename, std::nullopt);
}

TEST(UnitOfWorkTest, AFailedCommitDiscardsTheWholeTransaction) {
  TempWorkdir dir;
  seed();
  UnitOfWork uow(dir.db());
  Video one = *uow.find_video(1);
  // A change, a removal and a valid insert share the commit with the bad insert, so the failure
  // has to undo all of them, whatever order they ran in.
  one.set_tags("lost");
  uow.remove(*uow.find_video(3));
  Video fine = uow.add_video();
  fine.set_file_path("fine");
  uow.add_video().set_file_path("p2");  // the unique path index refuses this one
  try {
    uow.commit();
    FAIL() << "expected the commit to fail";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "UNIQUE constraint failed: videos.file_path");
  }
  EXPECT_EQ(sql_text("SELECT group_concat(id || '=' || tags, ',') FROM videos"), "1=t1,2=t2,3=t3");
  // The record drops its pending text and reads the stored one again; without that, the next
  // commit would try the lost change once more.
  EXPECT_EQ(one.tags(), "t1");
  // fine was valid itself but went down with the transaction, so it has no row and no id.
  EXPECT_EQ(fine.id(), 0);
  uow.commit();  // nothing is left pending
  EXPECT_EQ(sql_text("SELECT count(*) FROM videos"), "3");
  EXPECT_FALSE(uow.find_video_by_path("fine"));
}

TEST(UnitOfWorkTest, ASecondSettingWithTheSameKeyIsRefused) {
  TempWorkdir dir;
  UnitOfWork uow(dir.db());
  uow.add_setting("VIDEO_DIR", "a");
  uow.commit();
  // Changing the loaded setting updates its row. Adding the key again asks for a second row, which
  // the unique index on the key refuses at the commit.
  uow.find_setting("VIDEO_DIR")->set_value("b");
  uow.commit();
  EXPECT_EQ(uow.find_setting("VIDEO_DIR")->value(), "b");
  uow.add_setting("VIDEO_DIR", "c");
  EXPECT_THROW(uow.commit(), std::runtime_error);
  EXPECT_EQ(sql_text("SELECT group_concat(value) FROM settings"), "b");
}

TEST(UnitOfWorkTest, RemovedRecordsKeepTheirValuesAfterTheCommit) {
  TempWorkdir dir;
  seed();
  UnitOfWork uow(dir.db());
  Video v = *uow.find_video(2);
  uow.remove(v);
  EXPECT_EQ(uow.all_videos().size(), 3u);  // no flush: the row is still there
  uow.commit();
  // The commit does not make a removed record stale, as there is no row left to read again. This
  // differs from a row deleted by another unit, where reading throws RecordGone.
  EXPECT_EQ(v.file_path(), "p2");
  EXPECT_FALSE(uow.find_video(2));
  Video pending = uow.add_video();
  // Adding and removing cancel out, so the commit has nothing to do for this record: 3 seeded rows
  // less the one removed leave 2.
  uow.remove(pending);  // never inserted
  uow.commit();
  EXPECT_EQ(sql_text("SELECT count(*) FROM videos"), "2");
}

TEST(UnitOfWorkTest, MarkerQueriesLeaveNullOut) {
  TempWorkdir dir;
  sql_exec("INSERT INTO videos (id, comment3) VALUES (1, 'ignored'), (2, ''), (3, NULL), (4, 'other')");
  UnitOfWork uow(dir.db());
  EXPECT_EQ(ids_of(uow.videos_by_marker(true)), (std::vector<std::int64_t>{1}));
  // In SQL a comparison with NULL is not true, so row 3 is in neither group. The two queries
  // together need not cover the whole table.
  EXPECT_EQ(ids_of(uow.videos_by_marker(false)), (std::vector<std::int64_t>{2, 4}));
}

TEST(UnitOfWorkTest, VideosByIdsTakesAnyLengthAndRepetition) {
  TempWorkdir dir;
  sql_exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
           "INSERT INTO videos (id, file_path) SELECT i, 'p' || i FROM n");
  // Far more ids than SQLite by default accepts as bound parameters in one statement, so a single
  // list with a parameter for each would fail.
  std::vector<std::int64_t> ids(100000);
  std::iota(ids.begin(), ids.end(), -49999);  // -49999 .. 50000
  // Descending input shows that the ascending result is sorted by the query and not taken over
  // from the caller.
  std::reverse(ids.begin(), ids.end());
  // These four repeat ids already in the range; each row must still come back once, which keeps
  // the count at 300.
  ids.insert(ids.end(), {7, 7, 300, 1});
  UnitOfWork uow(dir.db());
  auto found = uow.videos_by_ids(ids);
  ASSERT_EQ(found.size(), 300u);
  EXPECT_EQ(found.front().id(), 1);
  EXPECT_EQ(found.back().id(), 300);
  EXPECT_TRUE(std::is_sorted(found.begin(), found.end(),
                             [](const Video& a, const Video& b) { return a.id() < b.id(); }));
  EXPECT_TRUE(uow.videos_by_ids({}).empty());
  // The ids just past both ends of the table: unknown ones are left out without an error.
  EXPECT_TRUE(uow.videos_by_ids({301, 0, -1}).empty());
}

TEST(UnitOfWorkTest, StarCountOfNamedVideosIsWrittenAtCommitAfterTheLoadedRecordsChanges) {
  TempWorkdir dir;
  seed(4);
  // The inner select sorts by id, so the joined counts stand for videos 1 to 4 in that order.
  const auto stars = [] { return sql_text("SELECT group_concat(star_count, ' ') FROM (SELECT star_count FROM videos ORDER BY id)"); };
  {
    UnitOfWork uow(dir.db());
    // No record is loaded for these ids; the unit keeps the request until the commit, like any
    // other change.
    uow.set_star_count_of({2, 3}, 5);
    EXPECT_EQ(stars(), "0 0 0 0") << "nothing before the commit";
  }
  EXPECT_EQ(stars(), "0 0 0 0") << "closing without a commit discards it";

  UnitOfWork uow(dir.db());
  Video two = *uow.find_video(2);
  Video four = *uow.find_video(4);
  two.set_star_count(1);  // a loaded record's own change is overwritten: the bulk write runs after it
  four.set_tags("kept");  // while its other columns stay as changed
  std::vector<std::int64_t> ids(100000);
  std::iota(ids.begin(), ids.end(), -50000);  // holds 2 and 4, and ids that have no row
  ids.push_back(2);
  uow.set_star_count_of(ids, 3);
  uow.commit();
  // The range runs from -50000 to 49999 and so covers videos 1 to 4. Ids without a row are passed
  // over and create none.
  EXPECT_EQ(stars(), "3 3 3 3");
  EXPECT_EQ(two.star_count(), 3) << "loaded records read the written value again";
  EXPECT_EQ(four.tags(), "kept");
  // An empty list means no video, not all of them: the counts stay at 3.
  uow.set_star_count_of({}, 4);
  uow.commit();
  EXPECT_EQ(stars(), "3 3 3 3");
}

TEST(UnitOfWorkTest, TagsOfNamedVideosAreWrittenExactlyAtCommitTheLastTextOfAnIdWinning) {
  TempWorkdir dir;
  seed(4);
  // quote puts each text in quotes, so that an empty one shows as '' between the others.
  const auto tags = [] { return sql_text("SELECT group_concat(quote(tags), ' ') FROM (SELECT tags FROM videos ORDER BY id)"); };
  {
    UnitOfWork uow(dir.db());
    uow.set_tags_of({{1, "x"}});
  }
  EXPECT_EQ(tags(), "'t1' 't2' 't3' 't4'") << "closing without a commit discards it";

  UnitOfWork uow(dir.db());
  Video two = *uow.find_video(2);
  two.set_tags("own");  // overwritten: the batch runs after the loaded records' changes
  two.set_star_count(4);
  const std::string odd = " b ,a,, \"q\" \\ \n人物_A/子, a ";  // kept as it is: spaces, repeats, quotes
  std::vector<std::pair<std::int64_t, std::string>> texts;
  for (std::int64_t id = -50000; id < 50000; ++id) texts.emplace_back(id, "many");  // mostly ids without a row
  texts.emplace_back(1, "first");
  texts.emplace_back(2, odd);
  texts.emplace_back(3, "");
  texts.emplace_back(1, "last");
  uow.set_tags_of(texts);
  uow.commit();
  // Compared without quote, on its own, so the line break, blanks and quotes are checked exactly
  // as stored.
  EXPECT_EQ(sql_text("SELECT tags FROM videos WHERE id = 2"), odd);
  // Id 1 was given many, first and last, in that order, and keeps the last. Id 3 ends with the
  // empty text, which replaces many and is not skipped; id 4 has just many.
  EXPECT_EQ(sql_text("SELECT group_concat(quote(tags), ' ') FROM (SELECT tags FROM videos WHERE id != 2 ORDER BY id)"),
            "'last' '' 'many'");
  EXPECT_EQ(sql_text("SELECT count(*) FROM videos"), "4");
  EXPECT_EQ(two.tags(), odd) << "loaded records read the written text again";
  // The batch replaces the tags alone, so the star count set on the same record is still written.
  EXPECT_EQ(two.star_count(), 4);
}

// The text is looked for anywhere in the tags, as ANIME finding Anime/OP shows, and keeps its
// wildcards. An empty text thus matches each row that has tags, even empty ones, while the NULL in
// row 6 matches nothing.
TEST(UnitOfWorkTest, TagsLikeFollowsSqliteLikeWithTheTextBound) {
  TempWorkdir dir;
  sql_exec("INSERT INTO videos (id, tags) VALUES (1, 'Anime/OP'), (2, 'anime'), (3, '100%'), "
           "(4, '人物_A'), (5, '人物xA'), (6, NULL), (7, 'ＡＮＩＭＥ')");
  const struct {
    const char* text;
    std::vector<std::int64_t> ids;
  } cases[] = {
      {"ANIME", {1, 2}},              // ASCII letters fold
      {"ａｎｉｍｅ", {}},            // other letters match exactly
      {"%", {1, 2, 3, 4, 5, 7}},      // wildcard
      {"物_A", {4, 5}},               // _ matches any one character
      {"' OR 1=1 --", {}},            // bound, never part of the statement
      {"", {1, 2, 3, 4, 5, 7}},
  };
  UnitOfWork uow(dir.db());
  for (const auto& c : cases) {
    EXPECT_EQ(ids_of(uow.videos_with_tags_like(c.text)), c.ids) << c.text;
  }
}

}  // namespace
}  // namespace kestrava
