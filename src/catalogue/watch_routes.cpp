// The stream for the page's player and the views it reports. The stream's path comes from the
// record alone and is checked to be a regular file before the host opens it; the host reads
// it in pieces and answers the Range header as for any file reply.
#include "catalogue/watch_routes.h"

#include <cmath>
#include <memory>
#include <optional>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/local_time.h"
#include "common/path_text.h"
#include "common/text_rules.h"
#include "store/database.h"
#include "store/unit_of_work.h"
#include "store/video_views.h"
#include "thumbnailer/remux.h"

namespace kestrava {
namespace {

constexpr double kWatchedShare = 0.9;    // past this share of the duration a video is watched
constexpr double kShortestResume = 10.0;  // seconds: an earlier position is no resume point

Reply json_error(int status, const char* message) {
  return BytesReply{to_reply_json(error_reply(message)), "application/json", {}, status};
}

Reply not_found_file() { return json_error(404, "動画ファイルが見つかりません。"); }
Reply not_found_video() { return json_error(404, "動画が見つかりません。"); }

// The rule of the listing: a record is shown when its comment3 is some text other than the
// hidden marker.
bool is_shown(const Video& v) { return v.comment3() && *v.comment3() != kIgnoredMarker; }

bool is_regular_file(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path_from_utf8(path), ec);
}

Json optional_json(const std::optional<double>& v) { return v ? Json(*v) : Json(); }

Json iso_or_null(const std::optional<std::string>& stored) {
  if (!stored) return Json();
  const auto t = parse_db_time(*stored);
  return t ? Json(format_iso_time(*t)) : Json();
}

VideoView view_of(UnitOfWork& uow, std::int64_t video_id) {
  if (auto row = find_view(uow, video_id)) return std::move(*row);
  VideoView fresh;
  fresh.video_id = video_id;
  fresh.watched = false;
  fresh.watch_count = 0;
  return fresh;
}

}  // namespace

const char* stream_content_type(const std::string& path) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {".mp4", "video/mp4"},        {".m4v", "video/mp4"},        {".mkv", "video/x-matroska"},
      {".webm", "video/webm"},      {".mov", "video/quicktime"},  {".avi", "video/x-msvideo"},
      {".wmv", "video/x-ms-wmv"},   {".ts", "video/mp2t"},        {".m2ts", "video/mp2t"},
      {".mts", "video/mp2t"}};
  const std::string lower = ascii_lower(path);
  for (const auto& [suffix, type] : kTypes) {
    const std::string s = suffix;
    if (lower.size() > s.size() && lower.compare(lower.size() - s.size(), s.size(), s) == 0) return type;
  }
  return "application/octet-stream";
}

namespace {

// The record's own file when it may be streamed: a shown record whose path is a regular
// file. A FIFO, a directory or a device at the record's path is no video to send: opening a
// FIFO would wait for a writer that never comes.
std::optional<std::string> streamable_path(const Context& ctx, std::int64_t video_id) {
  std::string path;
  {
    UnitOfWork uow(ctx.db);
    const auto v = uow.find_video(video_id);
    if (!v || !is_shown(*v) || !v->file_path()) return std::nullopt;
    path = *v->file_path();
  }
  if (!is_regular_file(path)) return std::nullopt;
  return path;
}

Reply remux_stream(const Context& ctx, std::int64_t video_id, double start) {
  const auto path = streamable_path(ctx, video_id);
  if (!path) return not_found_file();
  RemuxOpening opening = open_remux(*path, start);
  if (!opening.session) {
    // A video the browser cannot decode, or a file that is no video it can read: either way
    // the page's player cannot show it, and the system's player may.
    return BytesReply{to_reply_json(error_reply(opening.refusal.message)), "application/json", {}, 415};
  }
  std::shared_ptr<RemuxSession> session = std::move(opening.session);
  StreamReply reply;
  reply.content_type = "video/mp4";
  reply.headers = {{"X-Kestrava-Start", seconds_text(session->start())},
                   {"X-Kestrava-Audio", remux_audio_word(session->audio())},
                   {"Cache-Control", "no-store"}};
  reply.produce = [session](const std::function<void(std::string_view)>& write) { session->run(write); };
  return reply;
}

}  // namespace

Reply stream_video(const Context& ctx, std::int64_t video_id) {
  const auto path = streamable_path(ctx, video_id);
  if (!path) return not_found_file();
  return FileReply{*path, stream_content_type(*path), {{"Accept-Ranges", "bytes"}}};
}

Reply stream_video_as(const Context& ctx, std::int64_t video_id, const StreamRequest& form) {
  if (form.remux) return remux_stream(ctx, video_id, form.start);
  return stream_video(ctx, video_id);
}

Reply save_position(const Context& ctx, std::int64_t video_id, const PositionReport& body) {
  if (!std::isfinite(body.position) || !std::isfinite(body.duration) || body.position < 0 || body.duration < 0)
    return json_error(422, "再生位置が正しくありません。");
  UnitOfWork uow(ctx.db);
  const auto v = uow.find_video(video_id);
  if (!v || !is_shown(*v)) return not_found_video();
  VideoView view = view_of(uow, video_id);
  const bool at_end = body.duration > 0 && body.position >= kWatchedShare * body.duration;
  if (at_end) {
    // One watch for each crossing: a row already at the end (watched, no resume point) is
    // the same viewing reporting again.
    const bool already_at_end = view.watched.value_or(false) && !view.position;
    if (!already_at_end) view.watch_count = view.watch_count.value_or(0) + 1;
    view.watched = true;
    view.position.reset();
  } else if (body.position < kShortestResume) {
    view.position.reset();
  } else {
    view.position = body.position;
  }
  view.last_watched = format_db_time(ctx.clock.now());
  save_view(uow, std::move(view));
  uow.commit();
  return success_reply();
}

Json set_watched(const Context& ctx, const WatchedChange& body) {
  UnitOfWork uow(ctx.db);
  std::vector<VideoView> rows;
  for (const Video& v : uow.videos_by_ids(body.video_ids)) {
    if (!is_shown(v)) continue;
    VideoView view = view_of(uow, v.id());
    view.watched = body.watched;
    rows.push_back(std::move(view));
  }
  for (VideoView& row : rows) save_view(uow, std::move(row));
  uow.commit();
  return success_reply();
}

Json get_views(const Context& ctx) {
  UnitOfWork uow(ctx.db);
  std::vector<Json> out;
  for (const VideoView& row : load_views(uow))
    out.push_back(Json::object({{"id", Json(static_cast<long long>(row.video_id))},
                                {"position", optional_json(row.position)},
                                {"watched", Json(row.watched.value_or(false))},
                                {"last_watched", iso_or_null(row.last_watched)},
                                {"watch_count", Json(static_cast<long long>(row.watch_count.value_or(0)))}}));
  return Json::array(std::move(out));
}

}  // namespace kestrava
