// CSV export and import of tags and stars, and the database backup download.
#pragma once

#include "common/json.h"
#include "common/reply.h"
#include "tasks/context.h"

namespace kestrava {

Reply backup_db(const Context& ctx);                       // GET /api/backup-db
Reply export_csv(const Context& ctx);                      // GET /api/export-csv
Json import_csv(const Context& ctx, const Upload& upload); // POST /api/import-csv
// POST /api/import-csv/preview: {"rows", "changes", "unchanged", "unknown", "sample"} for the
// same upload, nothing written. rows counts the file's records that name a video by id;
// changes, unchanged and unknown count the named videos (once each) that the import would
// change, would leave as they are, and that are not in the catalogue; sample holds the first
// 50 changes in id order, each with its id, filename, and tags and star count as [before, after].
Json preview_import_csv(const Context& ctx, const Upload& upload);
// POST /api/import-csv/undo: the tags and stars the last import replaced, put back in one
// commit ("… 件を元に戻しました"); once only, and a clear message when there is nothing to undo.
// A video edited again since the import keeps that edit; "skipped" counts them, when any.
Json undo_import_csv(const Context& ctx);

}  // namespace kestrava
