// Launch routes of the maintenance tasks: each replies and hands its task to the background.
#include "maintenance/maintenance_routes.h"

#include "maintenance/listed_folders.h"
#include "store/settings.h"
#include "store/unit_of_work.h"
#include "tasks/task_frame.h"

namespace kestrava {

LaunchReply start_scan(const Context& ctx) { return {started_reply(), [ctx] { scan_directory_task(ctx); }}; }

Reply start_scan_of(const Context& ctx, const std::optional<std::string>& folder) {
  if (!folder) return start_scan(ctx);
  UnitOfWork uow(ctx.db);
  const std::vector<std::string> listed = read_folder_list(get_video_dir(uow));
  uow.close();
  std::vector<std::string> named;
  for (const std::string& f : listed)
    if (same_folder(f, *folder)) named.push_back(f);
  if (named.empty()) {
    const std::string message = "「" + *folder + "」は登録されている動画フォルダではありません。設定の動画フォルダに登録してからスキャンしてください。";
    return BytesReply{to_reply_json(error_reply(message)), "application/json", {}, 422};
  }
  return LaunchReply{started_reply(), [ctx, named] { scan_folder_task(ctx, named); }};
}

LaunchReply clean_ghosts(const Context& ctx, bool keep_unreachable) {
  if (keep_unreachable) return {started_reply(), [ctx] { clean_ghost_data_keeping_unreachable_task(ctx); }};
  return {started_reply(), [ctx] { clean_ghost_data_task(ctx); }};
}

LaunchReply update_metadata(const Context& ctx) { return {started_reply(), [ctx] { update_metadata_task(ctx); }}; }

LaunchReply add_folder_tags(const Context& ctx) { return {started_reply(), [ctx] { add_folder_tags_task(ctx); }}; }

}  // namespace kestrava
