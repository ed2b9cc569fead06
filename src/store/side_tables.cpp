// The list of side tables and their creation at start.
#include "store/side_tables.h"

#include "store/removed_videos.h"
#include "store/sqlite.h"
#include "store/store_fault.h"
#include "store/video_hashes.h"
#include "store/video_media.h"

namespace kestrava {
namespace {

struct SideTable {
  const char* name;
  void (*create)(Connection&);  // creates the table and its indexes; called only when missing
};

constexpr SideTable kSideTables[] = {
    {"removed_videos", create_removed_videos_table},
    {"video_hashes", create_video_hashes_table},
    {"video_media", create_video_media_table},
};

bool all_present(Connection& conn) {
  for (const SideTable& t : kSideTables)
    if (!conn.table_exists(t.name)) return false;
  return true;
}

}  // namespace

void create_missing_side_tables(Connection& conn) {
  if (all_present(conn)) return;
  try {
    conn.exec("BEGIN IMMEDIATE");
    for (const SideTable& t : kSideTables)
      if (!conn.table_exists(t.name)) t.create(conn);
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
