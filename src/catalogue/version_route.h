// The catalogue's version for the page: whether a listing it keeps from an earlier visit is
// still current.
#pragma once

#include "common/json.h"
#include "tasks/context.h"

namespace kestrava {

Json get_catalogue_version(const Context& ctx);  // GET /api/catalogue-version -> {"version": text}

}  // namespace kestrava
