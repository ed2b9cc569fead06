// Launch routes of the library maintenance tasks, and the tasks themselves.
#pragma once

#include "common/json.h"

namespace kestrava {

class UnitOfWork;

Json start_scan();       // GET /api/start-scan
// GET /api/clean-ghosts[?keep_unreachable=true]: the cleanup; with the flag it leaves alone
// the records under a listed folder that cannot be reached now.
Json clean_ghosts(bool keep_unreachable);
// GET /api/clean-ghosts/preview: {"missing": N, "folders": [{"folder", "reachable",
// "missing"}, ...]}, one entry per listed folder in list order (a record counts under the
// longest listed folder it lies below), then {"folder": "", "reachable": true, "missing": n}
// when n > 0 records lie under no listed folder. A record without a path counts there.
Json clean_ghosts_preview();
Json preview_missing(UnitOfWork& uow);
Json update_metadata();  // GET /api/update-metadata
Json add_folder_tags();  // GET /api/videos/add_folder_tags

void scan_directory_task();
void clean_ghost_data_task();
void clean_ghost_data_keeping_unreachable_task();
void update_metadata_task();
void add_folder_tags_task();

}  // namespace kestrava
