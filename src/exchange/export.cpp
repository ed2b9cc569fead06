// GET /api/export-csv: the tags and stars of every video as the tag export file.
#include <charconv>
#include <string>
#include <vector>

#include "common/local_time.h"
#include "common/utf8.h"
#include "exchange/csv.h"
#include "exchange/exchange_routes.h"
#include "store/database.h"
#include "store/unit_of_work.h"

namespace kestrava {

namespace {

std::string_view decimal(std::int64_t v, char (&buf)[24]) {
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return {buf, static_cast<std::size_t>(r.ptr - buf)};
}

// A name the file system gave may hold bytes that are not UTF-8; the file must stay UTF-8 so
// that it imports again (the import matches by id, so the replaced bytes cost nothing).
// Valid text is written as it is, without a copy; `holder` keeps a mended one.
std::string_view utf8_or_empty(const std::optional<std::string>& s, std::string& holder) {
  if (!s) return {};
  if (is_valid_utf8(*s)) return *s;
  holder = valid_utf8_text(*s);
  return holder;
}

std::string tag_export_bytes(const std::vector<Video>& videos) {
  std::string out = "\xEF\xBB\xBF";
  out.reserve(64 + videos.size() * 160);
  append_csv_row(out, {"ID", "Filename", "File Path", "Tags", "Star Count"});
  char id_buf[24], star_buf[24];
  for (const Video& v : videos) {
    const VideoRow& r = v.row();
    std::string held[3];
    append_csv_row(out, {decimal(r.id, id_buf), utf8_or_empty(r.filename, held[0]),
                         utf8_or_empty(r.file_path, held[1]), utf8_or_empty(r.tags, held[2]),
                         r.star_count ? decimal(*r.star_count, star_buf) : std::string_view()});
  }
  return out;
}

}  // namespace

Reply export_csv(const Context& ctx) {
  const std::string stamp = format_stamp(ctx.clock.now());
  std::vector<Video> videos;
  {
    UnitOfWork uow(ctx.db);
    videos = uow.all_videos();
    uow.close();
  }
  return BytesReply{tag_export_bytes(videos), "text/csv",
                    {{"Content-Disposition", "attachment; filename=\"Kestrava_Tags_" + stamp + ".csv\""}}};
}

}  // namespace kestrava
