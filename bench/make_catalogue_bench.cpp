// Writes a catalogue database for benchmarks: make_catalogue_bench OUT.db COUNT [SEED].
// The records look like a real library: Japanese and ASCII file names below nested
// Windows folders, lists of 0-6 tags, sizes, durations, times, a few hidden videos.
// The same COUNT and SEED always give the same file.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/local_time.h"
#include "store/database.h"
#include "store/sqlite.h"

using namespace kestrava;

namespace {

const std::vector<std::string> kRoots = {"C:\\Videos", "D:\\動画", "E:\\Media\\Anime", "C:\\Users\\yuki\\Videos"};
const std::vector<std::string> kFolders = {
    "2019", "2021", "2023", "夏", "冬", "アニメ", "ドラマ", "Movies", "Clips", "旅行", "Family",
    "新しいフォルダー", "Season 1", "Season 2", "録画", "GoPro", "京都", "ライブ", "Music Videos", "未整理"};
const std::vector<std::string> kJapaneseStems = {
    "夏祭り_花火", "京都旅行 嵐山", "第12話 決戦", "ライブ映像 アンコール", "運動会", "誕生日パーティー",
    "猫の動画", "料理 カレー", "雪景色", "結婚式 二次会", "作品名 第3話 (1080p)", "練習風景"};
const std::vector<std::string> kAsciiStems = {
    "GOPR", "IMG_", "Meeting 2023-05-04", "trip_day", "[Sub] Title - ", "holiday clip ", "DSC_", "screen recording "};
const std::vector<std::string> kExtensions = {".mp4", ".MP4", ".mkv", ".avi", ".mov", ".wmv"};
const std::vector<std::string> kTags = {
    "人物_A", "人物_B", "人物_C", "ジャンル/アニメ", "ジャンル/ドラマ", "ジャンル/ライブ", "フォルダ/2023/夏",
    "フォルダ/2021/冬", "旅行/京都", "旅行/北海道", "Favorite", "4K", "要確認", "family", "Music/J-POP",
    "シリーズ/第1期", "シリーズ/第2期", "作者/山田"};

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  template <class T>
  const T& pick(const std::vector<T>& v) { return v[below(static_cast<int>(v.size()))]; }

  std::string file_name(int i) {
    std::string stem = below(2) ? pick(kJapaneseStems) + "_" : pick(kAsciiStems);
    return stem + std::to_string(1000 + i) + pick(kExtensions);
  }

  std::string folder() {
    std::string path = pick(kRoots);
    for (int depth = 1 + below(4); depth > 0; --depth) path += "\\" + pick(kFolders);
    return path;
  }

  std::string tags() {
    std::string out;
    for (int n = below(7); n > 0; --n) {
      if (!out.empty()) out += ", ";
      out += pick(kTags);
    }
    return out;
  }

  LocalDateTime time() {
    LocalDateTime t;
    t.year = 2018 + below(7);
    t.month = 1 + below(12);
    t.day = 1 + below(28);
    t.hour = below(24);
    t.minute = below(60);
    t.second = below(60);
    t.microsecond = below(4) ? below(1000000) : 0;  // some whole seconds
    return t;
  }

  int stars() {
    static const int weights[] = {0, 0, 0, 0, 1, 2, 3, 3, 4, 5};
    return weights[below(10)];
  }

 private:
  std::mt19937 rng_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT.db COUNT [SEED]\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  const int count = std::atoi(argv[2]);
  const unsigned seed = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 20240501u;
  std::error_code ec;
  std::filesystem::remove(out, ec);
  std::filesystem::remove(out + "-journal", ec);

  Database db(out, system_clock());
  Database::Lease conn = db.acquire();
  Generator g(seed);
  conn->exec("BEGIN");
  Statement ins(*conn,
                "INSERT INTO videos (filename, file_path, has_thumbnail, tags, star_count, score, "
                "play_count, file_size, duration, added_at, last_accessed, file_mtime, comment1, "
                "comment2, comment3) VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, '', '', ?)");
  for (int i = 0; i < count; ++i) {
    const std::string name = g.file_name(i);
    const LocalDateTime added = g.time();
    ins.bind(1, name);
    ins.bind(2, g.folder() + "\\" + name);
    ins.bind(3, std::int64_t{g.below(5) ? 1 : 0});
    ins.bind(4, g.tags());
    ins.bind(5, std::int64_t{g.stars()});
    ins.bind(6, std::int64_t{g.below(3) ? 0 : g.below(40)});
    ins.bind(7, static_cast<double>(1'000'000 + static_cast<std::int64_t>(g.below(1 << 30)) * 4));
    ins.bind(8, g.below(10) ? (600 + g.below(720000)) / 29.97 : 0.0);
    ins.bind(9, format_db_time(added));
    ins.bind(10, format_db_time(g.below(2) ? added : g.time()));
    ins.bind(11, format_db_time(g.time()));
    ins.bind(12, g.below(33) ? "" : "ignored");
    ins.run();
    ins.reset();
  }
  conn->exec("COMMIT");
  std::printf("%d records written to %s\n", count, out.c_str());
  return 0;
}
