// The task frame.
#include "tasks/task_frame.h"

#include <exception>
#include <optional>

#include "store/database.h"
#include "store/unit_of_work.h"
#include "tasks/activity_log.h"
#include "tasks/context.h"
#include "tasks/task_status.h"

namespace kestrava {

void run_task_frame(const Context& ctx, const TaskStart& start, const std::function<void(UnitOfWork&)>& body) {
  set_status(true, start.name, start.progress, start.percent);
  if (!start.start_line.empty()) log_msg(start.start_line);
  std::optional<UnitOfWork> uow;
  try {
    uow.emplace(ctx.db);
    body(*uow);
  } catch (const std::exception& e) {
    log_msg(std::string("エラー: ") + e.what());
  } catch (...) {
    log_msg("エラー: 不明なエラー");
  }
  set_status(false);
  // Closing discards what the body had not committed. A failure while closing must not
  // escape the task's thread, which would end the whole process.
  try {
    if (uow) uow->close();
  } catch (const std::exception& e) {
    log_msg(std::string("エラー: ") + e.what());
  } catch (...) {
    log_msg("エラー: 不明なエラー");
  }
  uow.reset();
}

Json started_reply() { return Json::object({{"message", "開始しました"}}); }

}  // namespace kestrava
