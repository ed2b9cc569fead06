// GET /api/videos: the catalogue (or the hidden videos) written straight into one JSON array.
#include "catalogue/listing.h"

#include <charconv>
#include <functional>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "store/database.h"
#include "store/records.h"
#include "store/unit_of_work.h"


namespace kestrava {

namespace {

void append_int(std::string& out, std::int64_t v) {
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
  out += '"';
  append_iso_time(out, *v);
  out += '"';
}

// Freed rows stay resident in the C library's heap until it is told to give back whole free
// pages; without that, a long listing's rows stay resident under its text.
constexpr std::size_t kRecordsPerRelease = 16384;
// The text handed out at a time by the streamed listing.
constexpr std::size_t kPieceBytes = std::size_t{64} << 10;

// Room for one record: the keys and numbers, plus its texts with some escaping to spare.
// Reserved memory that is never written is never touched, so overestimating costs nothing.
std::size_t estimated_size(const std::vector<Video>& videos) {
  std::size_t total = 2;
  for (const Video& v : videos) {
    const VideoRow& r = v.row();
    std::size_t texts = 0;
    for (const auto* t : {&r.filename, &r.file_path, &r.tags, &r.comment1, &r.comment2, &r.comment3}) {
      if (*t) texts += (*t)->size();
    }
    total += 420 + texts + texts / 4;
  }
  return total;
}

}  // namespace

void append_video_json(std::string& out, const VideoRow& r) {
  out += "{\"id\":";
  append_int(out, r.id);
  out += ",\"filename\":";
  append_value(out, r.filename);
  out += ",\"file_path\":";
  append_value(out, r.file_path);
  out += ",\"has_thumbnail\":";
  append_value(out, r.has_thumbnail);
  out += ",\"tags\":";
  append_value(out, r.tags);
  out += ",\"star_count\":";
  append_value(out, r.star_count);
  out += ",\"score\":";
  append_value(out, r.score);
  out += ",\"play_count\":";
  append_value(out, r.play_count);
  out += ",\"file_size\":";
  append_value(out, r.file_size);
  out += ",\"duration\":";
  append_value(out, r.duration);
  out += ",\"added_at\":";
  append_value(out, r.added_at);
  out += ",\"last_accessed\":";
  append_value(out, r.last_accessed);
  out += ",\"file_mtime\":";
  append_value(out, r.file_mtime);
  out += ",\"comment1\":";
  append_value(out, r.comment1);
  out += ",\"comment2\":";
  append_value(out, r.comment2);
  out += ",\"comment3\":";
  append_value(out, r.comment3);
  out += '}';
}

Json get_videos(const Context& ctx, bool show_ignored) {
  std::vector<Video> videos;
  {
    UnitOfWork uow(ctx.db);
    videos = uow.videos_by_marker(show_ignored);
    uow.close();
  }
  // The records were read in this unit of work and never committed, so they read after close.
  // Each is freed once written, and the freed memory is handed back as the text grows, so
  // the rows and the whole text are never resident at once.
  std::string out;
  out.reserve(estimated_size(videos));
  out += '[';
  for (std::size_t i = 0; i < videos.size(); ++i) {
    if (i) out += ',';
    append_video_json(out, videos[i].row());
    videos[i] = Video();
    if ((i + 1) % kRecordsPerRelease == 0) release_free_memory();
  }
  out += ']';
  videos = {};
  release_free_memory();
  return Json::raw(std::move(out));
}

StreamReply stream_videos(const Context& ctx, bool show_ignored) {
  return {"application/json", [&db = ctx.db, show_ignored](const std::function<void(std::string_view)>& write) {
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
          }};
}

}  // namespace kestrava
