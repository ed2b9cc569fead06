// Launch routes of the maintenance tasks: each replies and hands its task to the background.
#include "maintenance/maintenance_routes.h"

#include "tasks/task_frame.h"

namespace kestrava {

LaunchReply start_scan() { return {started_reply(), scan_directory_task}; }

LaunchReply clean_ghosts() { return {started_reply(), clean_ghost_data_task}; }

LaunchReply update_metadata() { return {started_reply(), update_metadata_task}; }

LaunchReply add_folder_tags() { return {started_reply(), add_folder_tags_task}; }

}  // namespace kestrava
