// GET /api/videos: the catalogue (or the hidden videos) as one JSON array, written to the
// client in pieces as its rows are read.
#include "catalogue/listing.h"

#include <array>
#include <charconv>
#include <functional>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/database.h"
#include "store/record_traits.h"
#include "store/records.h"
#include "store/store_fault.h"
#include "store/unit_of_work.h"

namespace kestrava {

namespace {

// Writes video records as JSON text straight into a string, without building a Json value for
// each. The append_value overloads pick the form from a field's type, append_video_json puts one
// row together, and stream_videos returns a callback that reads and writes only when it is run.
// get_videos runs that same callback and joins its pieces.
void append_int(std::string& out, std::int64_t v) {
  // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the conversion cannot
  // run out of room.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

void append_value(std::string& out, const std::optional<std::string>& v) {
  if (v) append_json_string(out, *v, /*ascii_only=*/false); else out += "null";
}
void append_value(std::string& out, const std::optional<std::int64_t>& v) {
  if (v) append_int(out, *v); else out += "null";
}
void append_value(std::string& out, const std::optional<bool>& v) {
  if (v) out += *v ? "true" : "false"; else out += "null";
}
void append_value(std::string& out, const std::optional<double>& v) {
  if (!v) {
    out += "null";
    return;
  }
  // JSON has no form for infinity (SQLite cannot hold NaN); such a row fails the reply.
  if (!std::isfinite(*v)) throw std::invalid_argument("a video record holds a number that is not finite");
  append_float_text(out, *v);
}
void append_value(std::string& out, const std::optional<LocalDateTime>& v) {
  if (!v) {
    out += "null";
    return;
  }
  // Quoted by hand without escaping, unlike the string overload, since an ISO time holds no
  // character that JSON must escape.
  out += '"';
  append_iso_time(out, *v);
  out += '"';
}

// The text before each value of a record: "{\"id\":", then ",\"{column}\":" per column, in
// the table's order (the listing's keys are the columns' names). Made while compiling, so
// that writing a key is a copy of known length, as a literal's would be.
struct JsonKey {
  char text[32] = {};
  std::size_t size = 0;
  constexpr void add(const char* s) {
    while (*s) text[size++] = *s++;
  }
};

constexpr auto json_keys() {
  std::array<JsonKey, kColumnCount<VideoRow> + 1> keys{};
  keys[0].add("{\"");
  keys[0].add(kIdColumn);
  keys[0].add("\":");
  for_each_column<VideoRow>([&](int field, const auto& col) {
    keys[field].add(",\"");
    for (const char* c = col.name; *c; ++c)  // a name to escape would stop the build here
      if (*c == '"' || *c == '\\' || *c < ' ') throw std::logic_error("a column name JSON must escape");
    keys[field].add(col.name);
    keys[field].add("\":");
  });
  return keys;
}
constexpr auto kJsonKeys = json_keys();

// The text handed out at a time by the streamed listing.
constexpr std::size_t kPieceBytes = std::size_t{64} << 10;

}  // namespace

void append_video_json(std::string& out, const VideoRow& r) {
  out.append(kJsonKeys[0].text, kJsonKeys[0].size);
  append_int(out, r.id);
  for_each_column<VideoRow>([&](int field, const auto& col) {
    out.append(kJsonKeys[field].text, kJsonKeys[field].size);
    append_value(out, r.*col.member);
  });
  out += '}';
}

StreamReply stream_videos(const Context& ctx, bool show_ignored) {
  StreamReply reply;
  reply.content_type = "application/json";
  reply.produce = [&db = ctx.db, show_ignored](const std::function<void(std::string_view)>& write) {
    // A catalogue found damaged is told before the first byte, never listed in part.
    if (auto damage = db.health().damage()) throw StoreFault::told(StoreFault::Kind::corrupt, *damage);
    UnitOfWork uow(db);
    std::string piece;
    piece.reserve(kPieceBytes + 4096);
    piece += '[';
    bool first = true;
    uow.each_video_row_by_marker(show_ignored, [&](const VideoRow& row) {
      if (!first) piece += ',';
      first = false;
      append_video_json(piece, row);
      if (piece.size() >= kPieceBytes) {
        write(piece);
        piece.clear();
      }
    });
    uow.close();
    piece += ']';
    write(piece);
  };
  return reply;
}

Json get_videos(const Context& ctx, bool show_ignored) {
  std::string out;
  stream_videos(ctx, show_ignored).produce([&out](std::string_view piece) { out += piece; });
  return Json::raw(std::move(out));
}

}  // namespace kestrava
