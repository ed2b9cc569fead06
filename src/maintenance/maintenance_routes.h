// Launch routes of the library maintenance tasks (each replies, then its task starts), and
// the tasks themselves.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/reply.h"
#include "tasks/context.h"

namespace kestrava {

class UnitOfWork;

LaunchReply start_scan(const Context& ctx);      // GET /api/start-scan
// GET /api/start-scan?folder=PATH: the scan of the listed folder `folder` names (same_folder
// of listed_folders.h), with the full scan's task, lines and counts; the other listed folders
// are not looked at. A text that names no listed folder is answered 422 with {"error": …}.
// Without `folder`, the full scan.
Reply start_scan_of(const Context& ctx, const std::optional<std::string>& folder);
// GET /api/clean-ghosts[?keep_unreachable=true]: the cleanup; with the flag it leaves alone
// the records under a listed folder that cannot be reached now.
LaunchReply clean_ghosts(const Context& ctx, bool keep_unreachable);
// GET /api/clean-ghosts/preview: {"missing": N, "folders": [{"folder", "reachable",
// "missing"}, ...]}, one entry per listed folder in list order (a record counts under the
// longest listed folder it lies below), then {"folder": "", "reachable": true, "missing": n}
// when n > 0 records lie under no listed folder. A record without a path counts there.
Json clean_ghosts_preview(const Context& ctx);
Json preview_missing(UnitOfWork& uow);
LaunchReply update_metadata(const Context& ctx); // GET /api/update-metadata
LaunchReply add_folder_tags(const Context& ctx); // GET /api/videos/add_folder_tags

void scan_directory_task(const Context& ctx);
// scan_directory_task over the listed folders of `folders` alone (texts as listed).
void scan_folder_task(const Context& ctx, const std::vector<std::string>& folders);
void clean_ghost_data_task(const Context& ctx);
void clean_ghost_data_keeping_unreachable_task(const Context& ctx);
void update_metadata_task(const Context& ctx);
void add_folder_tags_task(const Context& ctx);

}  // namespace kestrava
