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

void append_tag_export_row(std::string& out, const VideoRow& r) {
  char id_buf[24], star_buf[24];
  std::string held[3];
  append_csv_row(out, {decimal(r.id, id_buf), utf8_or_empty(r.filename, held[0]), utf8_or_empty(r.file_path, held[1]),
                       utf8_or_empty(r.tags, held[2]),
                       r.star_count ? decimal(*r.star_count, star_buf) : std::string_view()});
}

}  // namespace

Reply export_csv(const Context& ctx) {
  const std::string stamp = format_stamp(ctx.clock.now());
  // Only the file's columns are read, a batch at a time: every record of the catalogue is in
  // the file, and none needs to be loaded whole for it.
  std::string out = "\xEF\xBB\xBF";
  append_csv_row(out, {"ID", "Filename", "File Path", "Tags", "Star Count"});
  {
    UnitOfWork uow(ctx.db);
    uow.each_video_fields({VideoField::filename, VideoField::file_path, VideoField::tags, VideoField::star_count},
                          [&out](const VideoRow& r) { append_tag_export_row(out, r); });
    uow.close();
  }
  return BytesReply{std::move(out), "text/csv",
                    {{"Content-Disposition", "attachment; filename=\"Kestrava_Tags_" + stamp + ".csv\""}}};
}

}  // namespace kestrava
