// The catalogue's version for the page: whether a listing it keeps from an earlier visit is
// still current.
#pragma once

#include "common/json.h"

namespace kestrava {

Json get_catalogue_version();  // GET /api/catalogue-version -> {"version": text}

}  // namespace kestrava
