// The list of side tables and their creation at start.
#include "store/side_tables.h"

#include "store/content_fingerprints.h"
#include "store/folder_devices.h"
#include "store/import_undo.h"
#include "store/open_failures.h"
#include "store/removed_videos.h"
#include "store/side_table.h"
#include "store/sqlite.h"
#include "store/store_fault.h"
#include "store/video_hashes.h"
#include "store/video_media.h"
#include "store/video_views.h"

namespace kestrava {
namespace {

// Each table's own file describes it; a new table adds its line here.
constexpr const DeclaredTable& (*kSideTables[])() = {removed_videos_table,       video_hashes_table,
                                                     video_media_table,          import_undo_table,
                                                     open_failures_table,        video_views_table,
                                                     removed_views_table,        video_fingerprints_table,
                                                     removed_fingerprints_table, folder_devices_table};

bool all_present(Connection& conn) {
  for (auto table : kSideTables)
    if (!conn.table_exists(table().name())) return false;
  return true;
}

}  // namespace

void create_missing_side_tables(Connection& conn) {
  if (all_present(conn)) return;
  try {
    conn.exec("BEGIN IMMEDIATE");
    for (auto table : kSideTables) table().create(conn);
    conn.exec("COMMIT");
  } catch (const StoreFault&) {
    // Read-only or locked: the catalogue opens without them.
    if (conn.in_transaction()) conn.exec("ROLLBACK");
  } catch (...) {
    if (conn.in_transaction()) conn.exec("ROLLBACK");
    throw;
  }
}

}  // namespace kestrava
