// Routes of the task engine: status, cancel and the activity log.
#include "tasks/task_routes.h"

#include "tasks/activity_log.h"
#include "tasks/task_status.h"

namespace kestrava {

Json get_system_status() {
  // The reply is built from one snapshot, so its fields are not gathered by separate reads of the
  // global status.
  TaskStatus s = global_status().snapshot();
  return Json::object({{"is_running", s.is_running},
                       {"task_name", s.task_name},
                       {"progress_str", s.progress_str},
                       {"percent", s.percent},
                       {"cancel_requested", s.cancel_requested}});
}

Json cancel_task() {
  if (global_status().request_cancel()) return Json::object({{"message", "中止リクエストを受け付けました。"}});
  return Json::object({{"message", "実行中のタスクはありません。"}});
}

Json get_logs() {
  Json lines = Json::array();
  // lines() returns a copy, so moving the strings out of it leaves the log itself intact for the
  // next request.
  for (std::string& line : app_logs().lines()) lines.push_back(Json(std::move(line)));
  return Json::object({{"logs", std::move(lines)}});
}

}  // namespace kestrava
