// The reply for a database fault the user can act on.
#include "host/store_fault_reply.h"

#include "common/reply.h"

namespace kestrava {

Json store_fault_reply(const StoreFault& fault) { return error_reply(fault.what()); }

}  // namespace kestrava
