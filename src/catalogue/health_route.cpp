// The health route: the store's record of damage, as JSON.
#include "catalogue/health_route.h"

#include "store/database.h"

namespace kestrava {

Json catalogue_health(const Context& ctx) {
  const std::optional<std::string> damage = ctx.db.health().damage();
  return Json::object({{"ok", !damage}, {"message", damage.value_or("")}});
}

}  // namespace kestrava
