// CSV export and import of tags and stars, and the database backup download.
#pragma once

#include "common/json.h"
#include "common/reply.h"

namespace kestrava {

Reply backup_db();                     // GET /api/backup-db
Reply export_csv();                    // GET /api/export-csv
Json import_csv(const Upload& upload); // POST /api/import-csv

}  // namespace kestrava
