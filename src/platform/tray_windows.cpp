// The notification-area icon on Windows: a hidden window of its own thread receives the
// icon's mouse messages and shows the menu (see tray.h).
#ifdef _WIN32

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cwchar>
#include <thread>
#include <utility>

#include "platform/tray.h"
#include "platform/win_text.h"

namespace kestrava {

namespace {

constexpr UINT kIconMessage = WM_APP + 1;
constexpr UINT kIconId = 1;
// The program's icon in its resources (kestrava.rc names it 1).
constexpr WORD kIconResource = 1;
enum Command : UINT { kOpenPage = 1, kOpenFolder, kQuit };
constexpr const wchar_t* kWindowClass = L"KestravaTrayWindow";

struct TrayState {
  TrayMenu menu;
  UINT taskbar_created = 0;  // the shell's broadcast when it starts anew: the icon is put up again
};

// The window that owns the icon while it is up, for remove_tray_icon() from any thread.
std::atomic<HWND> icon_window{nullptr};

bool desktop_visible() {
  HWINSTA station = GetProcessWindowStation();
  USEROBJECTFLAGS flags{};
  if (!station || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr)) return false;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

HICON program_icon() {
  HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                             LR_DEFAULTCOLOR));
  return icon ? icon : LoadIconW(nullptr, IDI_APPLICATION);
}

bool add_icon(HWND window, const TrayState& state) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = kIconId;
  data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
  data.uCallbackMessage = kIconMessage;
  data.hIcon = program_icon();
  const std::wstring tip = win::widen("Kestrava " + state.menu.address);
  std::wcsncpy(data.szTip, tip.c_str(), sizeof data.szTip / sizeof data.szTip[0] - 1);
  return Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

void show_menu(HWND window) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  AppendMenuW(menu, MF_STRING, kOpenPage, L"ブラウザで開く");
  AppendMenuW(menu, MF_STRING, kOpenFolder, L"カタログのフォルダを開く");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kQuit, L"終了");
  SetMenuDefaultItem(menu, kOpenPage, FALSE);
  POINT at{};
  GetCursorPos(&at);
  // The menu closes when the user clicks elsewhere only if its window is in the foreground.
  SetForegroundWindow(window);
  TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_BOTTOMALIGN, at.x, at.y, 0, window, nullptr);
  PostMessageW(window, WM_NULL, 0, 0);
  DestroyMenu(menu);
}

void run_command(const TrayState& state, UINT command) {
  const TrayMenu& m = state.menu;
  if (command == kOpenPage && m.open_page) m.open_page();
  if (command == kOpenFolder && m.open_catalogue_folder) m.open_catalogue_folder();
  if (command == kQuit && m.quit) m.quit();
}

LRESULT CALLBACK tray_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* state = reinterpret_cast<TrayState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (state && message == state->taskbar_created && message != 0) {
    add_icon(window, *state);
    return 0;
  }
  if (state && message == kIconMessage) {
    // The icon's messages in the classic form: the mouse message itself in lparam.
    if (lparam == WM_RBUTTONUP || lparam == WM_CONTEXTMENU) show_menu(window);
    if (lparam == WM_LBUTTONDBLCLK) run_command(*state, kOpenPage);
    return 0;
  }
  if (state && message == WM_COMMAND) {
    run_command(*state, LOWORD(wparam));
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void run_tray(TrayMenu menu) {
  if (!desktop_visible()) return;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = tray_window_proc;
  wc.hInstance = instance;
  wc.lpszClassName = kWindowClass;
  if (!RegisterClassExW(&wc)) return;
  TrayState state{std::move(menu), RegisterWindowMessageW(L"TaskbarCreated")};
  // A top-level window that is never shown: a message-only one would miss the shell's broadcast.
  HWND window = CreateWindowExW(0, kWindowClass, L"Kestrava", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                instance, &state);
  if (!window) return;
  if (!add_icon(window, state)) {
    DestroyWindow(window);
    return;
  }
  icon_window.store(window);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  remove_tray_icon();
}

}  // namespace

void start_tray(TrayMenu menu) {
  try {
    std::thread(run_tray, std::move(menu)).detach();
  } catch (...) {
    // No thread, no icon: the program serves as it would without a desktop.
  }
}

void remove_tray_icon() noexcept {
  HWND window = icon_window.exchange(nullptr);
  if (!window) return;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = kIconId;
  Shell_NotifyIconW(NIM_DELETE, &data);
}

}  // namespace kestrava

#endif
