// The folder watcher's routes.
#include "maintenance/folder_watch_routes.h"

#include <array>
#include <string>

#include "maintenance/folder_watcher.h"
#include "maintenance/watch_settings.h"
#include "store/unit_of_work.h"

namespace kestrava {

Json get_watch_settings(const Context& ctx) {
  UnitOfWork uow(ctx.db);
  const WatchSettings settings = read_watch_settings(uow);
  uow.close();
  return watch_settings_json(settings);
}

Reply update_watch_settings(const Context& ctx, FolderWatcher& watcher, const WatchSettingsUpdate& body) {
  const std::array<std::pair<const char*, std::int64_t>, 4> times = {{{"quiet_ms", body.quiet_ms},
                                                                      {"size_look_ms", body.size_look_ms},
                                                                      {"check_period_ms", body.check_period_ms},
                                                                      {"retry_ms", body.retry_ms}}};
  for (const auto& [name, value] : times) {
    if (value >= -1 && value <= kLongestWatchTime) continue;
    const std::string message = std::string(name) + " は 0 から " + std::to_string(kLongestWatchTime) +
                                " までのミリ秒で指定してください（-1 は今の値のまま）。";
    return BytesReply{to_reply_json(error_reply(message)), "application/json", {}, 422};
  }
  UnitOfWork uow(ctx.db);
  WatchSettings settings = read_watch_settings(uow);
  settings.enabled = body.enabled;
  if (body.quiet_ms >= 0) settings.quiet_ms = body.quiet_ms;
  if (body.size_look_ms >= 0) settings.size_look_ms = body.size_look_ms;
  if (body.check_period_ms >= 0) settings.check_period_ms = body.check_period_ms;
  if (body.retry_ms >= 0) settings.retry_ms = body.retry_ms;
  put_watch_settings(uow, settings);
  uow.commit();
  uow.close();
  watcher.reread_settings();
  return watch_settings_json(settings);
}

Json get_watch_status(const FolderWatcher& watcher) { return watcher.status(); }

}  // namespace kestrava
