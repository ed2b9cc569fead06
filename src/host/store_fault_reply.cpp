// The reply for a database fault the user can act on.
#include "host/store_fault_reply.h"

#include "common/reply.h"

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

}  // namespace kestrava
