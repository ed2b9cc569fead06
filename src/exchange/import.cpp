// POST /api/import-csv: sets tags and stars by video id from a tag export file, edited or not.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/text_rules.h"
#include "common/utf8.h"
#include "exchange/code_page_pairs.h"
#include "exchange/csv.h"
#include "exchange/exchange_routes.h"
#include "exchange/shift_jis.h"
#include "platform/memory.h"
#include "store/database.h"
#include "store/unit_of_work.h"

namespace kestrava {

namespace {

constexpr const char* kEncodingError = "CSVの文字コードが認識できません。UTF-8で保存してください。";
constexpr const char* kFormatError = "CSVフォーマットが不正です。出力したCSVをそのまま使用してください。";

// UTF-8 (one leading byte order mark dropped), else strict Shift_JIS, else nothing.
// `storage` keeps the decoded text when it had to be converted, and `from_shift_jis` says so.
std::optional<std::string_view> decode_text(std::string_view bytes, std::string& storage, bool& from_shift_jis) {
  from_shift_jis = false;
  std::string_view utf8 = bytes;
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  if (is_valid_utf8(utf8)) return utf8;
  std::optional<std::string> sjis = decode_shift_jis(bytes);
  if (!sjis) return std::nullopt;
  storage = std::move(*sjis);
  from_shift_jis = true;
  return std::string_view(storage);
}

struct Columns {
  std::size_t id = 0;
  std::size_t tags = 0;
  std::optional<std::size_t> stars;
};

std::optional<Columns> find_columns(const std::vector<std::string>& header) {
  auto position = [&](std::string_view name) -> std::optional<std::size_t> {
    auto it = std::find(header.begin(), header.end(), name);
    if (it == header.end()) return std::nullopt;
    return static_cast<std::size_t>(it - header.begin());
  };
  auto id = position("ID");
  auto tags = position("Tags");
  if (!id || !tags) return std::nullopt;
  return Columns{*id, *tags, position("Star Count")};
}

// One record that names a video: what it asks to store there.
struct Update {
  std::int64_t id;
  std::string tags;
  std::optional<std::int64_t> stars;
};

// The update of the next record that names a video, read from `reader` in file order.
// Records without the needed fields or with an id that is not an integer are passed over;
// malformed text or an id beyond 64 bits stops the import (throws). False at the end.
bool next_update(CsvReader& reader, const Columns& cols, std::vector<std::string>& fields, Update& u) {
  const std::size_t needed = std::max(cols.id, cols.tags) + 1;
  while (reader.next(fields)) {
    if (fields.size() < needed) continue;
    const ParsedInt id = parse_int(fields[cols.id]);
    if (id.status == IntParseStatus::out_of_range) {
      throw std::runtime_error("ID out of the 64-bit integer range at line " +
                               std::to_string(reader.record_line()) + ": " + fields[cols.id]);
    }
    if (!id.ok()) continue;
    u.id = id.value;
    u.tags = trim(fields[cols.tags]);
    u.stars.reset();
    if (cols.stars && *cols.stars < fields.size()) {
      // Out of range saturates to INT64_MIN/MAX, which the clamp turns into 0 or 5.
      const ParsedInt stars = parse_int(fields[*cols.stars]);
      if (stars.status != IntParseStatus::invalid) u.stars = clamp_int(stars.value, 0, 5);
    }
    return true;
  }
  return false;
}

// The first pass over the records after the header: every id named once. Reading the whole
// text first also finds any fault of the file before the database is touched.
std::vector<std::int64_t> named_ids(CsvReader reader, const Columns& cols) {
  std::unordered_set<std::int64_t> seen;
  std::vector<std::int64_t> ids;
  std::vector<std::string> fields;
  Update u;
  while (next_update(reader, cols, fields, u)) {
    if (seen.insert(u.id).second) ids.push_back(u.id);
  }
  return ids;
}

// Applies the records in file order in one unit of work and one commit; the number of records
// that matched. The text is read twice instead of being held as rows: the first pass names
// the videos to load, the second sets their fields, so that an id named many times holds one
// pending change (its last), and nothing but the loaded records grows with the file.
// A file decoded from Shift_JIS is most often an export that Excel re-saved in code page 932,
// whose ～ and － then read back as 〜 and −: a tags text that differs from the stored one by
// such pairs alone keeps the stored text.
std::int64_t apply_updates(Database& db, CsvReader reader, const Columns& cols, bool from_shift_jis) {
  UnitOfWork uow(db);
  std::unordered_map<std::int64_t, Video> by_id;
  {
    // One look-up for the whole file instead of one per record.
    std::vector<Video> found = uow.videos_by_ids(named_ids(reader, cols));
    by_id.reserve(found.size());
    for (Video& v : found) by_id.emplace(v.id(), std::move(v));
  }
  std::int64_t count = 0;
  std::vector<std::string> fields;
  Update u;
  while (next_update(reader, cols, fields, u)) {
    auto it = by_id.find(u.id);
    if (it == by_id.end()) continue;
    const std::optional<std::string>& stored = it->second.tags();
    if (!(from_shift_jis && stored && same_but_for_code_page_pairs(*stored, u.tags)))
      it->second.set_tags(std::move(u.tags));
    if (u.stars) it->second.set_star_count(*u.stars);
    ++count;
  }
  uow.commit();
  return count;
}

Json run_import(Database& db, const Upload& upload) {
  std::string converted;
  bool from_shift_jis = false;
  const std::optional<std::string_view> text = decode_text(upload.content, converted, from_shift_jis);
  if (!text) return error_reply(kEncodingError);

  CsvReader reader(*text);
  std::vector<std::string> header;
  try {
    if (!reader.next(header)) return error_reply(kFormatError);
  } catch (const CsvError&) {
    return error_reply(kFormatError);  // a header that cannot even be read is unusable too
  }
  const std::optional<Columns> cols = find_columns(header);
  if (!cols) return error_reply(kFormatError);

  // From here on every failure ends the import with nothing stored: the only commit is last.
  try {
    const std::int64_t count = apply_updates(db, reader, *cols, from_shift_jis);
    return Json::object({{"status", "success"},
                         {"message", Json(std::to_string(count) + " 件の動画情報を一括更新しました！")}});
  } catch (const std::exception& e) {
    return error_reply(std::string("エラーが発生しました: ") + e.what());
  }
}

}  // namespace

Json import_csv(const Context& ctx, const Upload& upload) {
  Json reply = run_import(ctx.db, upload);
  // The records, their pending changes and any converted text are gone now; what the heap
  // keeps of them goes back to the system instead of staying with the process.
  release_free_memory();
  return reply;
}

}  // namespace kestrava
