// Stars, and the four ways of taking videos out of the catalogue (or bringing hidden ones back).
#include "catalogue/rating_routes.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "common/fs_check.h"
#include "common/path_text.h"
#include "common/reply.h"
#include "common/text_rules.h"
#include "store/database.h"
#include "store/open_failures.h"
#include "store/unit_of_work.h"
#include "store/video_views.h"
#include "tasks/activity_log.h"
#include "thumbnailer/thumbnail_set.h"

namespace kestrava {
namespace {

// Handles every record named by `ids` under a guard of its own: a failure logs
// "{word}エラー (ID:{id}): {error}" and the next record goes on. One commit at the end.
void for_each_named_video(Database& db, const IdList& ids, const char* word, const std::function<void(UnitOfWork&, Video&)>& handle) {
  UnitOfWork uow(db);
  for (Video& v : uow.videos_by_ids(ids)) {
    try {
      handle(uow, v);
    } catch (const std::exception& e) {
      log_msg(std::string(word) + "エラー (ID:" + std::to_string(v.id()) + "): " + e.what());
    }
  }
  uow.commit();
}

void remove_video_file(const std::string& path) {
  if (!path_exists(path)) return;  // already gone: no failure
  std::error_code ec;
  if (!std::filesystem::remove(path_from_utf8(path), ec) && ec) throw std::runtime_error(ec.message() + ": '" + path + "'");
}

}  // namespace

Json update_stars(const Context& ctx, std::int64_t video_id, const StarUpdate& body) {
  UnitOfWork uow(ctx.db);
  if (auto v = uow.find_video(video_id)) {
    v->set_star_count(clamp_int(body.star_count, 0, 5));
    uow.commit();
  }
  return success_reply();
}

// One request and one commit for any number of videos, clamped like the single route. The
// column is written by one statement that reads no record: nothing about one record can fail
// on its own, so a failure (a read-only file, a held lock) fails the whole request, as a
// failed commit does, and no star changes.
Json bulk_update_stars(const Context& ctx, const BulkStarUpdate& body) {
  UnitOfWork uow(ctx.db);
  uow.set_star_count_of(body.video_ids, clamp_int(body.star_count, 0, 5));
  uow.commit();
  return success_reply();
}

Json delete_videos(const Context& ctx, const DeleteRequest& body) {
  for_each_named_video(ctx.db, body.video_ids, "削除", [](UnitOfWork& uow, Video& v) {
    remove_video_file(v.file_path().value_or(""));
    remove_frame_images(v.id());
    remove_strip_image(v.id());
    forget_open_failure(uow, v.id());
    forget_view(uow, v.id());
    uow.remove(v);
  });
  return success_reply();
}

Json remove_from_db(const Context& ctx, const DeleteRequest& body) {
  for_each_named_video(ctx.db, body.video_ids, "除外", [](UnitOfWork& uow, Video& v) {
    remove_frame_images(v.id());
    remove_strip_image(v.id());
    forget_open_failure(uow, v.id());
    forget_view(uow, v.id());
    v.set_comment3(std::string(kIgnoredMarker));
    v.set_has_thumbnail(false);
  });
  return success_reply();
}

Json restore_from_db(const Context& ctx, const DeleteRequest& body) {
  UnitOfWork uow(ctx.db);
  for (Video& v : uow.videos_by_ids(body.video_ids)) v.set_comment3(std::string());
  uow.commit();
  return success_reply();
}

Json reset_registration(const Context& ctx, const DeleteRequest& body) {
  for_each_named_video(ctx.db, body.video_ids, "登録解除", [](UnitOfWork& uow, Video& v) {
    remove_frame_images(v.id());
    remove_strip_image(v.id());
    forget_open_failure(uow, v.id());
    forget_view(uow, v.id());
    uow.remove(v);
  });
  return success_reply();
}

}  // namespace kestrava
