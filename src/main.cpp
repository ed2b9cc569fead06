// Kestrava's entry: the context, the host and its route table, then serving.
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "app/index_page.h"
#include "app/lifetime.h"
#include "app/start_claim.h"
#include "app/startup.h"
#include "catalogue/duplicate_groups.h"
#include "catalogue/duplicate_routes.h"
#include "catalogue/listing.h"
#include "catalogue/playback_routes.h"
#include "catalogue/rating_routes.h"
#include "catalogue/tag_routes.h"
#include "catalogue/health_route.h"
#include "catalogue/version_route.h"
#include "catalogue/watch_routes.h"
#include "common/clock.h"
#include "common/path_text.h"
#include "exchange/auto_backup.h"
#include "exchange/exchange_routes.h"
#include "host/http_host.h"
#include "host/instance_claim.h"
#include "host/route.h"
#include "maintenance/folder_watcher.h"
#include "maintenance/maintenance_routes.h"
#include "maintenance/folder_watch_routes.h"
#include "platform/desktop.h"
#include "platform/file_stat.h"
#include "platform/memory.h"
#include "platform/output.h"
#include "platform/process.h"
#include "platform/tray.h"
#include "settings/catalogue_location.h"
#include "settings/folder_routes.h"
#include "settings/settings_routes.h"
#include "settings/strip_settings_routes.h"
#include "store/database.h"
#include "store/online_copy.h"
#include "store/store_fault.h"
#include "store/unreadable_cells.h"
#include "tasks/completed_sets.h"
#include "tasks/context.h"
#include "tasks/task_routes.h"
#include "tasks/task_runner.h"
#include "thumbnailer/hash_task.h"
#include "thumbnailer/strip_routes.h"
#include "thumbnailer/thumbnail_routes.h"

using namespace kestrava;

namespace {

// The check of the whole file at start, on a thread of its own: its line is written before
// the verdict is given, so that whoever waited for the verdict finds the line there too.
std::jthread check_catalogue_beside_start(Database& db) {
  db.health().begin_check();
  return std::jthread([&db] {
    std::optional<std::string> line;
    try {
      if (const std::optional<std::string> damage = damage_found(db.path()))
        line = damaged_catalogue_line(db.path(), *damage, "backups");
    } catch (const std::exception& e) {
      write_stderr_line(std::string("警告: ") + e.what());  // no verdict is no damage; nobody waits forever
    }
    if (line) write_stderr_line(*line);
    db.health().end_check(line);
  });
}

std::vector<RouteRow> route_table(const Context& ctx, FolderWatcher& watcher) {
  return {
      {"GET", "/api/heartbeat", ungated(route(heartbeat))},
      {"GET", "/", route(ctx, serve_index)},
      {"GET", "/api/select-folder", route(ctx, select_folder)},
      {"GET", "/api/status", ungated(route(get_system_status))},
      {"GET", "/api/cancel", route(cancel_task)},
      {"GET", "/api/shutdown", route(shutdown_server)},
      {"GET", "/api/restart", route(ctx, restart_server)},
      {"GET", "/api/backup-db", route(ctx, backup_db)},
      {"GET", "/api/export-csv", route(ctx, export_csv)},
      {"POST", "/api/import-csv", exclusive(upload_route(ctx, "file", import_csv))},
      {"POST", "/api/import-csv/preview", upload_route(ctx, "file", preview_import_csv)},
      {"POST", "/api/import-csv/undo", exclusive(route(ctx, undo_import_csv))},
      {"GET", "/api/ui-settings", route(ctx, get_ui_settings)},
      {"POST", "/api/ui-settings", route(ctx, update_ui_settings)},
      {"GET", "/api/settings", route(ctx, get_settings)},
      {"POST", "/api/settings", route(ctx, update_settings)},
      {"GET", "/api/folder-suggestion", route(ctx, get_folder_suggestion)},
      {"POST", "/api/folders/check", route(ctx, check_folders)},
      {"GET", "/api/start-scan", query_text_route(ctx, "folder", start_scan_of)},
      {"GET", "/api/clean-ghosts", query_flag_route(ctx, "keep_unreachable", false, clean_ghosts)},
      {"GET", "/api/clean-ghosts/preview", route(ctx, clean_ghosts_preview)},
      {"GET", "/api/start-thumbnails",
       query_flag_route(ctx, "retry_failed", false, [](const Context& c, bool retry) { return start_thumbnails(c, retry); })},
      {"GET", "/api/update-metadata", route(ctx, update_metadata)},
      {"GET", "/api/videos/add_folder_tags", route(ctx, add_folder_tags)},
      {"GET", "/api/videos", query_flag_route(ctx, "show_ignored", false, stream_videos)},
      {"GET", "/api/logs", ungated(route(get_logs))},
      {"GET", "/api/play/{video_id}", route(ctx, play_video)},
      {"POST", "/api/videos/{video_id}/open_folder", route(ctx, open_folder)},
      {"POST", "/api/play_multiple", route(ctx, play_multiple_videos)},
      {"POST", "/api/videos/rebuild_thumbnails", route(ctx, rebuild_thumbnails)},
      {"POST", "/api/videos/{video_id}/tags", route(ctx, update_tags)},
      {"POST", "/api/videos/bulk_tags", route(ctx, bulk_update_tags)},
      {"POST", "/api/videos/bulk_remove_tags", route(ctx, bulk_remove_tags)},
      {"POST", "/api/videos/rename_tag", route(ctx, rename_tag)},
      {"POST", "/api/videos/clear_auto_tags", route(ctx, clear_auto_tags)},
      {"POST", "/api/videos/clear_tags", route(ctx, clear_all_tags)},
      {"POST", "/api/videos/tags_batch",
       batch_body(in_place_route<TagsBatch, TagsBatchView>(ctx, read_tags_batch_in_place, view_of, set_tags_batch))},
      {"POST", "/api/videos/{video_id}/stars", route(ctx, update_stars)},
      {"POST", "/api/videos/bulk_stars", route(ctx, bulk_update_stars)},
      {"POST", "/api/videos/delete", route(ctx, delete_videos)},
      {"POST", "/api/videos/remove_from_db", route(ctx, remove_from_db)},
      {"POST", "/api/videos/restore_from_db", route(ctx, restore_from_db)},
      {"POST", "/api/videos/reset_registration", route(ctx, reset_registration)},
      {"GET", "/api/videos/incomplete_thumbs", route(ctx, get_incomplete_thumbs)},
      {"GET", "/api/videos/unreadable", route(ctx, get_unreadable_videos)},
      // Polled while thumbnails are made: answered from the program's own journal, never the catalogue.
      {"GET", "/api/thumbnails/completed", ungated(query_cursor_route(ctx, "after", get_completed_thumbs))},
      {"GET", "/api/duplicates", query_int_route(ctx, "distance", kDefaultDuplicateDistance, 0, kMaxDuplicateDistance, get_duplicates)},
      {"GET", "/api/start-hashes", route(ctx, start_hashes)},
      {"GET", "/api/videos/media", route(ctx, get_video_media)},
      {"GET", "/api/videos/{video_id}/stream", stream_route(ctx, stream_video_as)},
      {"HEAD", "/api/videos/{video_id}/stream", stream_route(ctx, stream_video_as)},
      {"POST", "/api/videos/{video_id}/position", route(ctx, save_position)},
      {"POST", "/api/videos/watched", route(ctx, set_watched)},
      {"GET", "/api/videos/views", route(ctx, get_views)},
      {"GET", "/api/start-strips", route(ctx, start_strips)},
      {"GET", "/api/strips", route(ctx, get_strips)},
      {"GET", "/api/strip-settings", route(ctx, get_strip_settings)},
      {"POST", "/api/strip-settings", route(ctx, update_strip_settings)},
      {"GET", "/api/catalogue-version", route(ctx, get_catalogue_version)},
      {"GET", "/api/catalogue-location", route(ctx, get_catalogue_location)},
      {"POST", "/api/open-catalogue-folder", route(ctx, open_catalogue_folder)},
      {"GET", "/api/catalogue-health", ungated(route(ctx, catalogue_health))},
      {"GET", "/api/watch-settings", route(ctx, get_watch_settings)},
      {"POST", "/api/watch-settings",
       route(ctx, [&watcher](const Context& c, const WatchSettingsUpdate& body) { return update_watch_settings(c, watcher, body); })},
      {"GET", "/api/watch-status", route([&watcher] { return get_watch_status(watcher); })},
  };
}

// The notification-area icon's menu: the page, the folder that holds app.db (the working
// directory), and the end that the shutdown route gives.
TrayMenu tray_menu(const Context& ctx, const std::string& url) {
  std::error_code ec;
  const std::string catalogue_folder = utf8_from_path(std::filesystem::current_path(ec));
  return TrayMenu{url, [&desktop = ctx.desktop, url] { desktop.open_url(url); },
                  [&desktop = ctx.desktop, catalogue_folder] { desktop.open_path(catalogue_folder); },
                  [] { terminate_self(); }};
}

int start_and_serve(const std::string& start_path) {
  // Without a console (or with a closed one) writing must not fail the program: first of all,
  // before the warnings and the backup thread below can write to standard error.
  prepare_standard_streams();
  // Every line of both streams is kept in the working directory too, where a user who
  // started the program by double-click can read it.
  keep_output_log("kestrava.log");
  // One program per catalogue, decided before the catalogue is opened: a second start in this
  // folder hands over to the first and ends here.
  StartClaim start = claim_or_hand_over(system_desktop(), kInstanceLockName, "app.db");
  if (start.exit_status) return *start.exit_status;
  std::optional<InstanceClaim>& claim = start.claim;
  // The catalogue in the working directory, with any missing table created before the first
  // request can need it. Opened for writing, so that a transaction cut short by a crash is
  // rolled back first. A file that is no database is left as it is, and so is every copy:
  // the user chooses which one to put back. Its units of work stamp inserts by the program's
  // one clock, which the context names too.
  if (const auto emptied = emptied_catalogue_line("app.db", "backups")) {
    report_startup_failure(*emptied);
    return 1;
  }
  const Clock& clock = system_clock();
  std::optional<Database> opened;
  try {
    opened.emplace("app.db", clock);
  } catch (const std::exception& e) {
    if (!stat_file("app.db").ok) throw;
    const auto* fault = dynamic_cast<const StoreFault*>(&e);
    const std::string reason = fault && !fault->detail.empty() ? fault->detail : e.what();
    report_startup_failure(unreadable_catalogue_line("app.db", reason, "backups"));
    return 1;
  }
  Database& db = *opened;
  set_unreadable_cells_writer(write_stderr_line);
  // A file damaged inside still opens: it is checked, told on standard error and on the page,
  // and never written while served. The check reads the whole file (some 40 MB at 100,000
  // records), so it runs beside the start rather than before the address line; until its
  // verdict every commit, the listing and the health route wait for it.
  std::jthread start_check = check_catalogue_beside_start(db);
  // Thumbnails are written below the working directory and the page is served from the
  // resource directory.
  const std::string thumbnail_dir = "thumbnails";
  const ProgramPlaces places{start_path, get_resource_path("frontend", start_path)};
  CompletionJournal completed_sets;
  // Background tasks run on a pool the program owns: declared before the host, it outlives
  // every request that can launch a task, and its threads are joined when serving ends,
  // before what the tasks use (the journal above) goes.
  TaskRunner tasks;
  const Context ctx{db, system_desktop(), clock, tasks, completed_sets, places};

  if (!db.writable()) write_stderr_line("警告: " + read_only_message(db.path()));
  // The automatic backups: one now when the catalogue changed since the newest copy, then daily.
  BackupLoop backups(
      [&ctx](const std::function<bool()>& stopping) {
        BackupPlace place;
        place.pace.stop_requested = stopping;
        back_up_catalogue_now(place, [&ctx] { return ctx.clock.now(); });
      },
      std::chrono::hours(24));
  // Ending the program stops a copy in progress and removes its unfinished file.
  set_ending_step([&backups] { backups.stop(); });

  HttpHost host;
  // Once the port is bound: the address line (a client that reads it can connect at once),
  // the browser timer, then the heartbeat watchdog; serving starts after the hook.
  std::thread browser_timer;
  host.set_startup_hook([&host, &browser_timer, &ctx, &claim] {
    const std::string url = "http://127.0.0.1:" + std::to_string(host.port());
    write_stdout_line(url);
    start_tray(tray_menu(ctx, url));
    write_stdout_line(catalogue_location_line(ctx.db.path()));
    // From here a second start in this folder hands over to us.
    if (claim && claim->lock) announce_port(*claim->lock, host.port());
    // The browser opens 1.5 s later, whether or not the server serves by then.
    browser_timer = open_browser_later(ctx.desktop, url, 1500);
    lifespan();
  });
  // Both directories must exist before they are mounted. The status record and the activity
  // log are fresh with the process: no task and no line yet.
  ensure_directory(thumbnail_dir);
  ensure_directory(places.frontend_dir);
  host.mount("/static", places.frontend_dir);
  host.mount("/thumbnails", thumbnail_dir);
  // The watchdog counts from the start, so a page that never comes still ends the program.
  record_heartbeat();
  // The folder watcher, a hint that schedules one-folder scans: it goes before the task runner
  // (declared above), having waited for a scan it started.
  FolderWatcher watcher(watcher_hooks(ctx));
  watcher.start();
  host.set_routes(route_table(ctx, watcher));
  // The port of the last run when it is free (a bookmark keeps working), else a free port,
  // bound once and read back; the hook above starts the browser timer; then serving on
  // 127.0.0.1 until the process ends.
  const bool served = host.run("127.0.0.1", claim ? claim->preferred_port : 0, 0);
  set_ending_step(nullptr);  // the backups it stops end with this scope
  if (!served) report_startup_failure("Kestrava を起動できません: 127.0.0.1 で接続を待ち受けられません");
  if (browser_timer.joinable()) browser_timer.join();
  return served ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  keep_large_blocks_apart();  // before any thread of ours
  const std::string start_path = start_path_of(argc, argv);
  try {
    return start_and_serve(start_path);
  } catch (const std::exception& e) {
    report_startup_failure(std::string("Kestrava を起動できません: ") + e.what());
    return 1;
  } catch (...) {
    report_startup_failure("Kestrava を起動できません");
    return 1;
  }
}
