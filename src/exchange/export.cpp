// GET /api/export-csv: the tags and stars of every video as the tag export file.
#include <charconv>
#include <string>
#include <vector>

#include "common/local_time.h"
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

std::string_view text_or_empty(const std::optional<std::string>& s) {
  return s ? std::string_view(*s) : std::string_view();
}

std::string tag_export_bytes(const std::vector<Video>& videos) {
  std::string out = "\xEF\xBB\xBF";
  out.reserve(64 + videos.size() * 160);
  append_csv_row(out, {"ID", "Filename", "File Path", "Tags", "Star Count"});
  char id_buf[24], star_buf[24];
  for (const Video& v : videos) {
    const VideoRow& r = v.row();
    append_csv_row(out, {decimal(r.id, id_buf), text_or_empty(r.filename), text_or_empty(r.file_path),
                         text_or_empty(r.tags),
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
