// The catalogue's health for the page: whether the file was found damaged, in the sentence
// the page's red banner shows.
#pragma once

#include "common/json.h"
#include "tasks/context.h"

namespace kestrava {

// GET /api/catalogue-health: {"ok": true, "message": ""}, or {"ok": false, "message": the
// damage's sentence} once the catalogue was found damaged.
Json catalogue_health(const Context& ctx);

}  // namespace kestrava
