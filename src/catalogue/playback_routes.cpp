// Playback in the system's player (one video, or several through one M3U8 playlist or each
// by itself) and the file-manager reveal. A play is counted and committed before the player
// starts.
#include "catalogue/playback_routes.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/fs_check.h"
#include "common/local_time.h"
#include "common/path_text.h"
#include "common/reply.h"
#include "common/utf8.h"
#include "platform/desktop.h"
#include "platform/paths.h"
#include "store/database.h"
#include "store/unit_of_work.h"

namespace kestrava {
namespace {

constexpr const char* kPlaylistFile = "temp_playlist.m3u8";

// There is one playlist file for all requests: it is written under this lock, so two requests
// at the same moment never mix their lines. The opener is started outside it: under a bare
// window manager xdg-open waits for the player, and one long film must not hold every later
// playlist request.
std::mutex playlist_mu;

void count_play(Video& v, const Clock& clock) {
  v.set_play_count(v.play_count().value_or(0) + 1);
  v.set_last_accessed(clock.now());
}

// A file URI for `path`: every byte but the unreserved characters, "/" and ":" percent-encoded.
std::string file_uri(const std::string& path) {
  std::string abs = utf8_from_path(std::filesystem::absolute(path_from_utf8(path)));
  if (std::filesystem::path::preferred_separator != '/') std::replace(abs.begin(), abs.end(), '\\', '/');  // the generic form
  if (abs.empty() || abs.front() != '/') abs.insert(abs.begin(), '/');  // "C:/x" -> "/C:/x"
  static const char* const kHex = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : abs) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved || c == '/' || c == ':') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xF];
    }
  }
  return uri;
}

// One playlist line. A path with a line break cannot stand on one line as it is: it would
// split into two entries, and a file name could smuggle in a path or URL of its own for the
// player to open. Such a path goes in as a file URI, which players open as the same file.
// A path that is not UTF-8 (any bytes are a name on POSIX) would make the playlist no UTF-8
// text; as a file URI its bytes are percent-encoded and still name the same file.
// Every other path is written exactly as stored.
std::string playlist_entry(const std::string& path) {
  if (path.find_first_of("\r\n") == std::string::npos && is_valid_utf8(path)) return path;
  return file_uri(path);
}

// UTF-8 without BOM: "#EXTM3U", then one path per line, the platform's line end after each.
std::string playlist_text(const std::vector<std::string>& paths) {
  const std::string eol = native::line_end();
  std::string text = "#EXTM3U" + eol;
  for (const auto& p : paths) text += playlist_entry(p) + eol;
  return text;
}

void write_playlist(const std::string& path, const std::vector<std::string>& paths) {
  std::ofstream out(path_from_utf8(path), std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("プレイリストを書き込めません: " + path);
  const std::string text = playlist_text(paths);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) throw std::runtime_error("プレイリストを書き込めません: " + path);
}

void open_or_throw(Desktop& desktop, const std::string& path) {
  if (OsError err = desktop.open_path(path)) throw std::runtime_error(*err);
}

}  // namespace

Json play_video(const Context& ctx, std::int64_t video_id) {
  std::string path;
  try {
    UnitOfWork uow(ctx.db);
    auto v = uow.find_video(video_id);
    if (!v) return error_reply("DBに存在しません。");
    path = v->file_path().value_or("");
    if (!path_exists(path)) return error_reply("ファイルが見つかりません。");
    count_play(*v, ctx.clock);
    uow.commit();
  } catch (const std::exception& e) {
    return error_reply(e.what());
  }
  if (OsError err = ctx.desktop.open_path(path)) return error_reply("再生エラー: " + *err);
  return Json::object({{"status", "playing"}});
}

Json open_folder(const Context& ctx, std::int64_t video_id) {
  try {
    std::string path;
    {
      UnitOfWork uow(ctx.db);
      auto v = uow.find_video(video_id);
      if (!v || !path_exists(v->file_path().value_or(""))) return error_reply("ファイルが見つかりません。");
      path = *v->file_path();
    }
    if (OsError err = ctx.desktop.reveal(path)) return error_reply(*err);
    return success_reply();
  } catch (const std::exception& e) {
    return error_reply(e.what());
  }
}

Json play_multiple_videos(const Context& ctx, const PlayMultipleRequest& body) {
  try {
    std::vector<std::string> playable;
    {
      UnitOfWork uow(ctx.db);
      std::vector<Video> videos = uow.videos_by_ids(body.video_ids);
      if (videos.empty()) return error_reply("動画が見つかりません。");
      for (Video& v : videos) {
        const std::string path = v.file_path().value_or("");
        if (!v.file_path() || !path_exists(path)) continue;
        playable.push_back(path);
        count_play(v, ctx.clock);
      }
      uow.commit();
    }
    if (playable.empty()) return error_reply("再生可能なファイルが見つかりません。");
    const auto count = static_cast<std::int64_t>(playable.size());
    if (body.mode == "windows") {
      for (const auto& p : playable) open_or_throw(ctx.desktop, p);
      return Json::object({{"status", "playing_windows"}, {"count", count}});
    }
    const std::string playlist = utf8_from_path(std::filesystem::absolute(path_from_utf8(kPlaylistFile)));
    {
      std::lock_guard lock(playlist_mu);
      write_playlist(playlist, playable);
    }
    open_or_throw(ctx.desktop, playlist);
    return Json::object({{"status", "playing"}, {"count", count}});
  } catch (const std::exception& e) {
    return error_reply(std::string("再生エラー: ") + e.what());
  }
}

}  // namespace kestrava
