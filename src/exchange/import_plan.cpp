// Reading an import file in one pass and deciding, per video, what storing it changes.
#include "exchange/import_plan.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "common/text_rules.h"
#include "common/utf8.h"
#include "exchange/code_page_pairs.h"
#include "exchange/csv.h"
#include "exchange/shift_jis.h"
#include "store/unit_of_work.h"

namespace kestrava {

namespace {

constexpr const char* kEncodingError = "CSVの文字コードが認識できません。UTF-8で保存してください。";
constexpr const char* kFormatError = "CSVフォーマットが不正です。出力したCSVをそのまま使用してください。";

// UTF-8 (one leading byte order mark dropped), else strict Shift_JIS (left undecoded: see
// ImportFile), else nothing.
std::optional<std::string_view> check_encoding(std::string_view bytes, ImportFile& file) {
  std::string_view utf8 = bytes;
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  if (is_valid_utf8(utf8)) return utf8;
  if (!is_shift_jis(bytes)) return std::nullopt;
  file.from_shift_jis = true;
  return bytes;
}

// A field of the file as UTF-8: itself, or decoded from Shift_JIS into `buffer`.
std::string_view as_utf8(std::string_view field, const ImportFile& file, std::string& buffer) {
  if (!file.from_shift_jis) return field;
  buffer.clear();
  decode_shift_jis_into(field, buffer);  // the whole file was checked before
  return buffer;
}

struct Columns {
  std::size_t id = 0;
  std::size_t tags = 0;
  std::optional<std::size_t> stars;
};

std::optional<Columns> find_columns(const std::vector<std::string_view>& header) {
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

// The records after the header into `file`, in file order. Records without the needed
// fields or with an id that is not an integer are passed over; malformed text or an id
// beyond 64 bits throws.
void read_records(CsvReader& reader, const Columns& cols, ImportFile& file) {
  const std::size_t needed = std::max(cols.id, cols.tags) + 1;
  std::vector<std::string_view> fields;
  std::string id_buffer, tags_buffer, stars_buffer;
  while (reader.next_views(fields)) {
    if (fields.size() < needed) continue;
    const std::string_view id_text = as_utf8(fields[cols.id], file, id_buffer);
    const ParsedInt id = parse_int(id_text);
    if (id.status == IntParseStatus::out_of_range) {
      throw std::runtime_error("ID out of the 64-bit integer range at line " +
                               std::to_string(reader.record_line()) + ": " + std::string(id_text));
    }
    if (!id.ok()) continue;
    ++file.records;
    Wanted& w = file.wanted[id.value];
    ++w.records;
    const std::string_view tags = trim_view(as_utf8(fields[cols.tags], file, tags_buffer));
    if (!file.from_shift_jis && reader.in_text(tags)) {
      w.tags = tags;
    } else {  // put together from pieces: kept by the entry, whose node never moves
      w.own.assign(tags);
      w.tags = w.own;
    }
    if (cols.stars && *cols.stars < fields.size()) {
      // Out of range saturates to INT64_MIN/MAX, which the clamp turns into 0 or 5.
      const ParsedInt stars = parse_int(as_utf8(fields[*cols.stars], file, stars_buffer));
      if (stars.status != IntParseStatus::invalid) w.star_count = clamp_int(stars.value, 0, 5);
    }
  }
}

}  // namespace

std::optional<Json> read_import_file(const Upload& upload, ImportFile& file) {
  const std::optional<std::string_view> text = check_encoding(upload.content, file);
  if (!text) return error_reply(kEncodingError);

  CsvReader reader(*text);
  std::optional<Columns> cols;
  try {
    std::vector<std::string_view> header;
    if (reader.next_views(header)) cols = find_columns(header);
  } catch (const CsvError&) {
    // a header that cannot even be read is unusable too
  }
  if (!cols) return error_reply(kFormatError);

  try {
    read_records(reader, *cols, file);
  } catch (const std::exception& e) {
    return error_reply(std::string("エラーが発生しました: ") + e.what());
  }
  return std::nullopt;
}

namespace {

// The stored text stays when the file asks for it again, or, in a file decoded from Shift_JIS,
// for a text that differs from it by the pairs of code page 932 alone: such a file is most
// often an export that Excel re-saved in code page 932, whose ～ and － then read back as 〜
// and −.
bool keeps_stored_tags(const std::optional<std::string>& stored, std::string_view wanted, const ImportFile& file) {
  if (!stored) return false;
  return *stored == wanted || (file.from_shift_jis && same_but_for_code_page_pairs(*stored, wanted));
}

}  // namespace

Decision decide(const VideoRow& stored, const Wanted& wanted, const ImportFile& file) {
  Decision d;
  if (!keeps_stored_tags(stored.tags, wanted.tags, file)) d.tags = wanted.tags;
  if (wanted.star_count && stored.star_count != wanted.star_count) d.star_count = wanted.star_count;
  return d;
}

std::int64_t each_decision(UnitOfWork& uow, const ImportFile& file, bool with_filename,
                           const std::function<void(const VideoRow&, const Wanted&, const Decision&)>& visit) {
  std::int64_t found = 0;
  auto one = [&](const VideoRow& row) {
    auto it = file.wanted.find(row.id);
    if (it == file.wanted.end()) return;
    ++found;
    visit(row, it->second, decide(row, it->second, file));
  };
  if (with_filename) {
    uow.each_video_fields({VideoField::filename, VideoField::tags, VideoField::star_count}, one);
  } else {
    uow.each_video_fields({VideoField::tags, VideoField::star_count}, one);
  }
  return static_cast<std::int64_t>(file.wanted.size()) - found;
}

}  // namespace kestrava
