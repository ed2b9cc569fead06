// Launch routes of the maintenance tasks: each hands its task to the background and replies.
#include "maintenance/maintenance_routes.h"

#include "tasks/task_frame.h"

namespace kestrava {

Json start_scan() {
  launch_task(scan_directory_task);
  return started_reply();
}

Json clean_ghosts(bool keep_unreachable) {
  launch_task(keep_unreachable ? clean_ghost_data_keeping_unreachable_task : clean_ghost_data_task);
  return started_reply();
}

Json update_metadata() {
  launch_task(update_metadata_task);
  return started_reply();
}

Json add_folder_tags() {
  launch_task(add_folder_tags_task);
  return started_reply();
}

}  // namespace kestrava
