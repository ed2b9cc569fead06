// Launch routes of the library maintenance tasks (each replies, then its task starts), and
// the tasks themselves.
#pragma once

#include "common/reply.h"
#include "tasks/context.h"

namespace kestrava {

LaunchReply start_scan(const Context& ctx);      // GET /api/start-scan
LaunchReply clean_ghosts(const Context& ctx);    // GET /api/clean-ghosts
LaunchReply update_metadata(const Context& ctx); // GET /api/update-metadata
LaunchReply add_folder_tags(const Context& ctx); // GET /api/videos/add_folder_tags

void scan_directory_task(const Context& ctx);
void clean_ghost_data_task(const Context& ctx);
void update_metadata_task(const Context& ctx);
void add_folder_tags_task(const Context& ctx);

}  // namespace kestrava
