// The film strip's setting: its reading and its bounded change.
#include "settings/strip_settings_routes.h"

#include <string>

#include "common/reply.h"
#include "store/database.h"
#include "store/settings.h"
#include "store/strip_setting.h"
#include "store/unit_of_work.h"

namespace kestrava {

Json get_strip_settings(const Context& ctx) {
  UnitOfWork uow(ctx.db);
  const std::int64_t frames = get_strip_frames(uow);
  uow.close();
  return Json::object({{"frame_count", static_cast<long long>(frames)},
                       {"min", static_cast<long long>(kMinStripFrames)},
                       {"max", static_cast<long long>(kMaxStripFrames)}});
}

Json update_strip_settings(const Context& ctx, const StripSettingsUpdate& body) {
  if (const auto refusal = strip_frames_refusal(body.frame_count)) return error_reply(*refusal);
  UnitOfWork uow(ctx.db);
  put_setting(uow, kStripFramesKey, std::to_string(body.frame_count));
  uow.commit();
  uow.close();
  return Json::object({{"status", "success"}, {"message", "保存しました"}});
}

}  // namespace kestrava
