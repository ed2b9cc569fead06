// Launch routes of the library maintenance tasks, and the tasks themselves.
#pragma once

#include "common/json.h"

namespace kestrava {

Json start_scan();       // GET /api/start-scan
Json clean_ghosts();     // GET /api/clean-ghosts
Json update_metadata();  // GET /api/update-metadata
Json add_folder_tags();  // GET /api/videos/add_folder_tags

void scan_directory_task();
void clean_ghost_data_task();
void update_metadata_task();
void add_folder_tags_task();

}  // namespace kestrava
