// CSV export and import of tags and stars, and the database backup download.
#pragma once

#include "common/json.h"
#include "common/reply.h"
#include "tasks/context.h"

namespace kestrava {

Reply backup_db(const Context& ctx);                       // GET /api/backup-db
Reply export_csv(const Context& ctx);                      // GET /api/export-csv
Json import_csv(const Context& ctx, const Upload& upload); // POST /api/import-csv

}  // namespace kestrava
