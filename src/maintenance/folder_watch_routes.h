// The folder watcher's routes, beside the settings routes: its settings (on or off, and its
// times) and what it watches now.
#pragma once

#include <cstdint>

#include "common/body_shape.h"
#include "common/json.h"
#include "common/reply.h"
#include "tasks/context.h"

namespace kestrava {

class FolderWatcher;

// A time left out (or sent as -1) keeps its stored value.
struct WatchSettingsUpdate {
  bool enabled = true;
  std::int64_t quiet_ms = -1;
  std::int64_t size_look_ms = -1;
  std::int64_t check_period_ms = -1;
  std::int64_t retry_ms = -1;
};
inline auto body_shape(const WatchSettingsUpdate*) {
  return fields(required("enabled", &WatchSettingsUpdate::enabled),
                with_default("quiet_ms", &WatchSettingsUpdate::quiet_ms, -1),
                with_default("size_look_ms", &WatchSettingsUpdate::size_look_ms, -1),
                with_default("check_period_ms", &WatchSettingsUpdate::check_period_ms, -1),
                with_default("retry_ms", &WatchSettingsUpdate::retry_ms, -1));
}

// GET /api/watch-settings -> {"enabled", "quiet_ms", "size_look_ms", "check_period_ms", "retry_ms"}
Json get_watch_settings(const Context& ctx);
// POST /api/watch-settings: stores the settings and has the watcher read them at once; replies
// with the settings as stored. A time below -1 or beyond one day is answered 422.
Reply update_watch_settings(const Context& ctx, FolderWatcher& watcher, const WatchSettingsUpdate& body);
// GET /api/watch-status: FolderWatcher::status().
Json get_watch_status(const FolderWatcher& watcher);

}  // namespace kestrava
