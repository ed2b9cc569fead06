// Settings: the stored keys and their defaults, the folder list rule, the five routes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "settings/settings_routes.h"
#include "store/database.h"
#include "store/settings.h"
#include "store/unit_of_work.h"
#include "support/fake_desktop.h"
#include "support/test_env.h"

namespace kestrava {
namespace {

// Calls the settings routes on a temporary database and compares their replies as JSON text. After
// a route has run, a helper looks at the row through a separate unit of work, so it sees committed
// text and not what a route still holds. Another helper works the other way and plants text in the
// database, to test how odd values are read. Tests that use the database make their TempWorkdir
// before anything else; the folder list rule is a plain function and needs none.
std::optional<std::string> stored(const char* key) {
  UnitOfWork uow(testing::test_db());
  std::optional<Setting> s = uow.find_setting(key);
  // A missing row and a row holding NULL both give nullopt, so a caller cannot tell them apart.
  return s ? s->value() : std::nullopt;
}

// Goes round update_settings, which takes the width as a number and so could not store a text like
// 12px. Repeated calls with one key must replace its value, and without the commit the text would
// be dropped when uow closes.
void store_raw(const char* key, const std::string& value) {
  UnitOfWork uow(testing::test_db());
  put_setting(uow, key, value);
  uow.commit();
}

std::string reply(const Json& j) { return to_reply_json(j); }

TEST(Settings, FreshDatabaseRepliesDefaultsAndWritesNothing) {
  testing::TempWorkdir wd;
  EXPECT_EQ(reply(get_settings(wd.ctx())), R"({"video_dir":"C:\\Videos","thumb_size":640})");
  EXPECT_EQ(reply(get_ui_settings(wd.ctx())), "{}");
  // The defaults above are supplied while reading. If a read saved them, these keys would now have
  // rows.
  for (const char* key : {kVideoDirKey, kThumbSizeKey, kUiPreferencesKey})
    EXPECT_FALSE(stored(key).has_value()) << key;
}

TEST(Settings, SaveStoresTextsAsGiven) {
  testing::TempWorkdir wd;
  EXPECT_EQ(reply(update_settings(wd.ctx(), {" D:\\a ,\n'E:\\b'", 1280})), R"({"status":"success","message":"保存しました"})");
  // Blanks, line break and quotes are stored untouched; splitting and trimming wait until the list
  // is read.
  EXPECT_EQ(stored(kVideoDirKey), " D:\\a ,\n'E:\\b'");
  EXPECT_EQ(stored(kThumbSizeKey), "1280");

  // No width is clamped or refused: zero, negatives and the smallest 64-bit number go to decimal
  // text and come back equal.
  const struct {
    std::int64_t width;
    const char* text;
  } widths[] = {{0, "0"}, {-5, "-5"}, {640, "640"}, {INT64_MIN, "-9223372036854775808"}};
  for (const auto& w : widths) {
    update_settings(wd.ctx(), {"", w.width});
    EXPECT_EQ(stored(kThumbSizeKey), w.text);
    UnitOfWork uow(wd.db());
    EXPECT_EQ(get_thumb_size(uow), w.width);
    EXPECT_EQ(get_video_dir(uow), "");  // saved empty: not the default
    EXPECT_TRUE(read_folder_list(get_video_dir(uow)).empty());
  }
}

// Surrounding white space is ignored, the ideographic space included, and full-width digits count
// as digits. A single underscore between digits is allowed, so 1_000 reads as 1000 but 1__0 falls
// back to 640, as does a number too large for 64 bits.
TEST(Settings, ThumbSizeTextThatDoesNotParseReadsAs640) {
  testing::TempWorkdir wd;
  const struct {
    const char* text;
    std::int64_t want;
  } cases[] = {
      {" 12 ", 12},   {"\u3000１２\t", 12}, {"1_000", 1000}, {"-5", -5}, {"abc", 640}, {"", 640},
      {"12px", 640},  {"1__0", 640},        {"12.0", 640},   {"99999999999999999999", 640},
  };
  for (const auto& c : cases) {
    store_raw(kThumbSizeKey, c.text);
    UnitOfWork uow(wd.db());
    EXPECT_EQ(get_thumb_size(uow), c.want) << c.text;
  }
  EXPECT_EQ(stored(kThumbSizeKey), "99999999999999999999");  // reading left it alone
}

// The rows fix an order of steps: split at commas and line breaks, trim, drop blank pieces, then
// strip quotes. A quoted empty text therefore survives as an empty entry, and blanks inside quotes
// stay. Double quotes come off before single ones, so "'D:\x'" loses both layers while '"D:\My
// Videos"' loses just the outer one. Repeated folders are kept.
TEST(FolderList, ReadingRule) {
  using L = std::vector<std::string>;
  const struct {
    const char* text;
    L want;
  } cases[] = {
      {"C:\\Videos\r\n", L{"C:\\Videos"}},
      {"C:\\Videos\r\n\r\n", L{"C:\\Videos"}},
      {"C:\\A ,  D:\\B", L{"C:\\A", "D:\\B"}},
      {"C:\\A\nC:\\A", L{"C:\\A", "C:\\A"}},
      {"C:\\a,b", L{"C:\\a", "b"}},
      {"\"\"", L{""}},
      {"\" C:\\My Videos \"", L{" C:\\My Videos "}},
      {"'\"D:\\My Videos\"', E:\\Clips", L{"\"D:\\My Videos\"", "E:\\Clips"}},
      {"\"'D:\\x'\"", L{"D:\\x"}},
      {"\"\"\"D:\\x\"\"", L{"D:\\x"}},
      {"\u3000C:\\V\u3000", L{"C:\\V"}},
      {"", L{}},
      {" , ,\n\n\t", L{}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_folder_list(c.text), c.want) << c.text;
}

TEST(UiSettings, StoredTextRoundTripsWithBigIntegers) {
  testing::TempWorkdir wd;
  // The 30-digit zoom fits no 64-bit integer and would lose digits as a double, so it comes back
  // whole only if its digits are kept.
  Json prefs = parse_json(R"({"zoom": 123456789012345678901234567890, "cols": [3, 2.5], "名前": "a\"b"})");
  EXPECT_EQ(reply(update_ui_settings(wd.ctx(), {prefs})), R"({"status":"success"})");
  // The stored form has a blank after each colon and comma and escapes non-ASCII letters; the
  // reply is compact and carries the letters themselves.
  EXPECT_EQ(stored(kUiPreferencesKey),
            R"({"zoom": 123456789012345678901234567890, "cols": [3, 2.5], "\u540d\u524d": "a\"b"})");
  EXPECT_EQ(reply(get_ui_settings(wd.ctx())), R"({"zoom":123456789012345678901234567890,"cols":[3,2.5],"名前":"a\"b"})");

  update_ui_settings(wd.ctx(), {Json::object()});  // each save replaces the whole object
  EXPECT_EQ(stored(kUiPreferencesKey), "{}");
  EXPECT_EQ(reply(get_ui_settings(wd.ctx())), "{}");
}

TEST(UiSettings, EmptyOrUnreadableTextReadsAsEmptyObject) {
  testing::TempWorkdir wd;
  for (const char* text : {"", "not json", "{\"a\": 1"}) {
    store_raw(kUiPreferencesKey, text);
    EXPECT_EQ(reply(get_ui_settings(wd.ctx())), "{}") << text;
    // The fallback is for the reply alone: the unreadable text stays in its row and is not
    // replaced by {}.
    EXPECT_EQ(stored(kUiPreferencesKey), text);
  }
}

// The fake hands back next_choice, so no dialog opens. Cancelling is not an error and replies with
// an empty folder, whereas a failure replies with its message and no folder member.
TEST(SelectFolder, Replies) {
  testing::TempWorkdir wd;
  testing::FakeDesktop& chooser = wd.desktop;
  using O = FolderChoice::Outcome;
  const struct {
    FolderChoice choice;
    const char* want;
  } cases[] = {
      {{O::chosen, "C:\\Videos\\Anime", ""}, R"({"folder":"C:\\Videos\\Anime"})"},
      {{O::cancelled, "", ""}, R"({"folder":""})"},
      {{O::failed, "", "画面がありません"}, R"({"error":"画面がありません"})"},
  };
  for (const auto& c : cases) {
    chooser.next_choice = c.choice;
    EXPECT_EQ(reply(select_folder(wd.ctx())), c.want);
  }
  for (const auto& call : chooser.calls()) EXPECT_EQ(call.arg, "管理対象の動画フォルダを選択してください");
}

}  // namespace
}  // namespace kestrava
