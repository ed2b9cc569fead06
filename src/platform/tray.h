// The program's icon in the notification area (Windows): its address in the tooltip and a
// menu to open the page, open the catalogue's folder, or end the program.
#pragma once

#include <functional>
#include <string>

namespace kestrava {

struct TrayMenu {
  std::string address;                        // "http://127.0.0.1:{port}", the tooltip
  std::function<void()> open_page;            // ブラウザで開く
  std::function<void()> open_catalogue_folder;  // カタログのフォルダを開く
  std::function<void()> quit;                 // 終了
};

// Puts the icon up on a thread of its own and returns at once; the menu's actions run on
// that thread. Without a desktop (no visible window station, a shell that refuses the icon)
// the thread ends without an icon and nothing else changes. Elsewhere than on Windows the
// desktop's own launcher and the page serve instead, and this does nothing.
void start_tray(TrayMenu menu);

// Takes the icon down (Windows), so that no dead icon stays behind once the process ends;
// called by terminate_self(). Safe from any thread, and when no icon is up.
void remove_tray_icon() noexcept;

}  // namespace kestrava
