// The read-only version route: the store's catalogue version, as JSON.
#include "catalogue/version_route.h"

#include "store/catalogue_version.h"

namespace kestrava {

Json get_catalogue_version() { return Json::object({{"version", Json(catalogue_version())}}); }

}  // namespace kestrava
