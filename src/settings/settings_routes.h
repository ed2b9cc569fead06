// Routes that read and save settings, and the folder chooser.
#pragma once

#include <cstdint>
#include <string>

#include "common/body_shape.h"
#include "common/json.h"
#include "tasks/context.h"

namespace kestrava {

struct SettingsUpdate {
  std::string video_dir;
  IntegerText thumb_size = 640;  // stored as sent, digit for digit
};
inline auto body_shape(const SettingsUpdate*) {
  return fields(required("video_dir", &SettingsUpdate::video_dir),
                with_default("thumb_size", &SettingsUpdate::thumb_size, 640));
}

struct UISettingsUpdate {
  JsonObject ui_state;
};
inline auto body_shape(const UISettingsUpdate*) {
  return fields(required("ui_state", &UISettingsUpdate::ui_state));
}

Json get_settings(const Context& ctx);                                     // GET /api/settings
Json update_settings(const Context& ctx, const SettingsUpdate& body);      // POST /api/settings
Json get_ui_settings(const Context& ctx);                                  // GET /api/ui-settings
Json update_ui_settings(const Context& ctx, const UISettingsUpdate& body); // POST /api/ui-settings
Json select_folder(const Context& ctx);                                    // GET /api/select-folder

}  // namespace kestrava
