// The film strip's setting, on a route of its own beside the settings route, whose reply
// keeps its two fields.
#pragma once

#include <cstdint>

#include "common/body_shape.h"
#include "common/json.h"
#include "tasks/context.h"

namespace kestrava {

struct StripSettingsUpdate {
  std::int64_t frame_count = 24;
};
inline auto body_shape(const StripSettingsUpdate*) {
  return fields(required("frame_count", &StripSettingsUpdate::frame_count));
}

// GET /api/strip-settings: {"frame_count": n, "min": 8, "max": 64}.
Json get_strip_settings(const Context& ctx);
// POST /api/strip-settings: stores frame_count when it lies in 8..64; otherwise
// {"error": "..."} (Japanese) and nothing changes. Strips made before keep their count until
// they are made again.
Json update_strip_settings(const Context& ctx, const StripSettingsUpdate& body);

}  // namespace kestrava
