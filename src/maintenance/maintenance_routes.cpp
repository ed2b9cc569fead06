// Launch routes of the maintenance tasks: each replies and hands its task to the background.
#include "maintenance/maintenance_routes.h"

#include "tasks/task_frame.h"

namespace kestrava {

LaunchReply start_scan(const Context& ctx) { return {started_reply(), [ctx] { scan_directory_task(ctx); }}; }

LaunchReply clean_ghosts(const Context& ctx, bool keep_unreachable) {
  if (keep_unreachable) return {started_reply(), [ctx] { clean_ghost_data_keeping_unreachable_task(ctx); }};
  return {started_reply(), [ctx] { clean_ghost_data_task(ctx); }};
}

LaunchReply update_metadata(const Context& ctx) { return {started_reply(), [ctx] { update_metadata_task(ctx); }}; }

LaunchReply add_folder_tags(const Context& ctx) { return {started_reply(), [ctx] { add_folder_tags_task(ctx); }}; }

}  // namespace kestrava
