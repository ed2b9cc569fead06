// Launch routes of the library maintenance tasks (each replies, then its task starts), and
// the tasks themselves.
#pragma once

#include "common/reply.h"

namespace kestrava {

LaunchReply start_scan();       // GET /api/start-scan
LaunchReply clean_ghosts();     // GET /api/clean-ghosts
LaunchReply update_metadata();  // GET /api/update-metadata
LaunchReply add_folder_tags();  // GET /api/videos/add_folder_tags

void scan_directory_task();
void clean_ghost_data_task();
void update_metadata_task();
void add_folder_tags_task();

}  // namespace kestrava
