// Routes of the task engine: status, cancel and the activity log.
#pragma once

#include "common/json.h"

namespace kestrava {

Json get_system_status();  // GET /api/status
Json cancel_task();        // GET /api/cancel
Json get_logs();           // GET /api/logs

}  // namespace kestrava
