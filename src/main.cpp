// Kestrava's entry: the start-up steps in order, the route table, then serving.
#include <cstdio>
#include <exception>
#include <thread>

#include "catalogue/listing.h"
#include "catalogue/playback_routes.h"
#include "catalogue/rating_routes.h"
#include "catalogue/tag_routes.h"
#include "exchange/exchange_routes.h"
#include "host/http_host.h"
#include "host/index_page.h"
#include "host/lifetime.h"
#include "host/route.h"
#include "maintenance/maintenance_routes.h"
#include "platform/desktop.h"
#include "platform/process.h"
#include "settings/settings_routes.h"
#include "store/database.h"
#include "tasks/activity_log.h"
#include "tasks/task_routes.h"
#include "tasks/task_status.h"
#include "thumbnailer/thumbnail_routes.h"

using namespace kestrava;

namespace {

std::vector<RouteRow> route_table() {
  return {
      {"GET", "/api/heartbeat", ungated(route(heartbeat))},
      {"GET", "/", route(serve_index)},
      {"GET", "/api/select-folder", route(select_folder)},
      {"GET", "/api/status", ungated(route(get_system_status))},
      {"GET", "/api/cancel", route(cancel_task)},
      {"GET", "/api/shutdown", route(shutdown_server)},
      {"GET", "/api/restart", route(restart_server)},
      {"GET", "/api/backup-db", route(backup_db)},
      {"GET", "/api/export-csv", route(export_csv)},
      {"POST", "/api/import-csv", exclusive(upload_route("file", import_csv))},
      {"GET", "/api/ui-settings", route(get_ui_settings)},
      {"POST", "/api/ui-settings", route(update_ui_settings)},
      {"GET", "/api/settings", route(get_settings)},
      {"POST", "/api/settings", route(update_settings)},
      {"GET", "/api/start-scan", route(start_scan)},
      {"GET", "/api/clean-ghosts", route(clean_ghosts)},
      {"GET", "/api/start-thumbnails", route(start_thumbnails)},
      {"GET", "/api/update-metadata", route(update_metadata)},
      {"GET", "/api/videos/add_folder_tags", route(add_folder_tags)},
      {"GET", "/api/videos", query_flag_route("show_ignored", false, stream_videos)},
      {"GET", "/api/logs", ungated(route(get_logs))},
      {"GET", "/api/play/{video_id}", route(play_video)},
      {"POST", "/api/videos/{video_id}/open_folder", route(open_folder)},
      {"POST", "/api/play_multiple", route(play_multiple_videos)},
      {"POST", "/api/videos/rebuild_thumbnails", route(rebuild_thumbnails)},
      {"POST", "/api/videos/{video_id}/tags", route(update_tags)},
      {"POST", "/api/videos/bulk_tags", route(bulk_update_tags)},
      {"POST", "/api/videos/bulk_remove_tags", route(bulk_remove_tags)},
      {"POST", "/api/videos/rename_tag", route(rename_tag)},
      {"POST", "/api/videos/clear_auto_tags", route(clear_auto_tags)},
      {"POST", "/api/videos/clear_tags", route(clear_all_tags)},
      {"POST", "/api/videos/{video_id}/stars", route(update_stars)},
      {"POST", "/api/videos/delete", route(delete_videos)},
      {"POST", "/api/videos/remove_from_db", route(remove_from_db)},
      {"POST", "/api/videos/restore_from_db", route(restore_from_db)},
      {"POST", "/api/videos/reset_registration", route(reset_registration)},
      {"GET", "/api/videos/incomplete_thumbs", route(get_incomplete_thumbs)},
  };
}

int start_and_serve() {
  // 1. The database file and any missing table.
  open_app_database("app.db");
  // 2-4. The host with its start-up hook, the two directories, the static mounts.
  HttpHost host;
  // Once the port is bound: the address line (a client that reads it can connect at once),
  // the browser timer, then the heartbeat watchdog; serving starts after the hook.
  std::thread browser_timer;
  host.set_startup_hook([&host, &browser_timer] {
    const std::string url = "http://127.0.0.1:" + std::to_string(host.port());
    write_stdout_line(url);
    // The browser opens 1.5 s later, whether or not the server serves by then.
    browser_timer = open_browser_later(url, 1500);
    lifespan();
  });
  const std::string thumbnail_dir = "thumbnails";
  const std::string frontend_dir = get_resource_path("frontend");
  ensure_directory(thumbnail_dir);
  ensure_directory(frontend_dir);
  set_frontend_dir(frontend_dir);
  host.mount("/static", frontend_dir);
  host.mount("/thumbnails", thumbnail_dir);
  // 5. The status record and the empty activity log.
  global_status().reset();
  app_logs().clear();
  // 6. The heartbeat clock starts now.
  record_heartbeat();
  // 7. The routes.
  host.set_routes(route_table());
  // 8. Standard streams that never fail.
  prepare_standard_streams();
  // 9-11. A free port, bound once and read back; the hook above starts the browser timer;
  // then serving on 127.0.0.1 until the process ends.
  const bool served = host.run("127.0.0.1", 0);
  if (browser_timer.joinable()) browser_timer.join();
  return served ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  set_start_path(argc > 0 ? argv[0] : "kestrava");
  try {
    return start_and_serve();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Kestrava could not start: %s\n", e.what());
    return 1;
  }
}
