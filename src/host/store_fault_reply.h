// The reply for a database fault the user can act on (a read-only file, a lock held by
// another program, a full disk, a damaged file): an expected failure like any other the page
// shows, not a server fault.
#pragma once

#include <exception>
#include <optional>

#include "common/json.h"
#include "store/store_fault.h"

namespace kestrava {

// {"error": the fault's sentence}, sent with status 200 as every expected failure is, so that
// the page shows the cause ("データベースが読み取り専用です: …") instead of a bare 500.
Json store_fault_reply(const StoreFault& fault);
// The same for a failure caught as `failure` (a body produced after its route returned),
// or nullopt when it is no StoreFault.
std::optional<Json> store_fault_reply(const std::exception_ptr& failure);

}  // namespace kestrava
