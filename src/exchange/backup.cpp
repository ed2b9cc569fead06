// GET /api/backup-db: the database file as a download, copied under a read lock so that a
// commit can never land halfway through the copy.
#include <string>

#include "common/fs_check.h"
#include "common/local_time.h"
#include "exchange/exchange_routes.h"
#include "store/database.h"
#include "store/file_copy.h"

namespace kestrava {

Reply backup_db(const Context& ctx) {
  const std::string stamp = format_stamp(ctx.clock.now());
  const std::string& path = ctx.db.path();
  if (!path_exists(path)) return error_reply("DBファイルが見つかりません。");
  std::string bytes = copy_database_file(path);
  return BytesReply{std::move(bytes), "application/octet-stream",
                    {{"Content-Disposition", "attachment; filename=\"Kestrava_backup_" + stamp + ".db\""}}};
}

}  // namespace kestrava
