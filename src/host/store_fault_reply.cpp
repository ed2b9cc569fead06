// The reply for a database fault the user can act on, and the catalogue's health.
#include "host/store_fault_reply.h"

#include "common/reply.h"
#include "store/database.h"

namespace kestrava {

Json store_fault_reply(const StoreFault& fault) { return error_reply(fault.what()); }

std::optional<Json> store_fault_reply(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const StoreFault& fault) {
    return store_fault_reply(fault);
  } catch (...) {
    return std::nullopt;
  }
}

Json catalogue_health(const Context& ctx) {
  const std::optional<std::string> damage = ctx.db.health().damage();
  return Json::object({{"ok", !damage}, {"message", damage.value_or("")}});
}

}  // namespace kestrava
