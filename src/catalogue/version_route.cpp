// The read-only version route: the store's catalogue version, as JSON.
#include "catalogue/version_route.h"

#include "store/database.h"

namespace kestrava {

Json get_catalogue_version(const Context& ctx) { return Json::object({{"version", Json(ctx.db.version().text())}}); }

}  // namespace kestrava
