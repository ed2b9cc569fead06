// The desktop on Windows: the shell's default action, Explorer, and the shell's folder
// dialog owned by a hidden top-most window.
#ifdef _WIN32

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shobjidl.h>

#include "common/path_text.h"
#include "platform/desktop.h"
#include "platform/paths.h"
#include "platform/win_text.h"

namespace kestrava {

namespace {

// COM for the calling thread, for as long as the scope lasts.
struct ComScope {
  bool owned = false;
  ComScope() {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // S_FALSE, COM already running here in the same mode, also succeeds and also has to be
    // balanced by CoUninitialize.
    owned = SUCCEEDED(hr);  // RPC_E_CHANGED_MODE: the thread already has COM, not ours to end
  }
  ~ComScope() {
    if (owned) CoUninitialize();
  }
};

// Holds one reference and releases it at scope end. Copying it would release the same reference
// twice, so it stays a local that a COM call fills through &p.
template <class T>
struct ComPtr {
  T* p = nullptr;
  ~ComPtr() {
    if (p) p->Release();
  }
};

FolderChoice failed(std::string error) {
  FolderChoice c;
  c.outcome = FolderChoice::Outcome::failed;
  c.error = std::move(error);
  return c;
}

// The shell and the programs it starts (Explorer, players) take paths of MAX_PATH at most: a
// longer path is handed over in its short (8.3) form where the volume keeps short names, and
// as it is otherwise.
std::wstring shell_path(const std::string& path) {
  std::wstring wide = win::widen(path);
  if (wide.size() < MAX_PATH) return wide;
  const std::wstring extended = path_from_utf8(path).native();
  std::wstring out(extended.size() + 1, L'\0');
  const DWORD n = GetShortPathNameW(extended.c_str(), out.data(), static_cast<DWORD>(out.size()));
  if (n == 0 || n >= out.size()) return wide;
  out.resize(n);
  out = path_text_detail::without_extended_prefix(std::move(out));
  return out.size() < MAX_PATH ? out : wide;
}

OsError shell_open(const std::string& target, bool is_path) {
  ComScope com;
  std::wstring wide = is_path ? shell_path(target) : win::widen(target);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = wide.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) return win::error_text(GetLastError());
  return std::nullopt;
}

class WindowsDesktop : public Desktop {
 public:
  OsError open_path(const std::string& path) override { return shell_open(path, true); }

  void open_url(const std::string& url) override { shell_open(url, false); }

  OsError reveal(const std::string& file_path) override {
    // One command line to the process start, no shell in between.
    std::wstring command = L"explorer /select,\"" + shell_path(file_path) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      return win::error_text(GetLastError());
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return std::nullopt;
  }

  FolderChoice choose_folder(const std::string& title) override {
    ComScope com;
    // Created without WS_VISIBLE and with no size, so only the dialog it owns is seen.
    HWND owner = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!owner) return failed(win::error_text(GetLastError()));
    FolderChoice choice = show_dialog(owner, title);
    DestroyWindow(owner);
    return choice;
  }

 private:
  // A function of its own so that its ComPtr locals are released on return, before choose_folder
  // destroys the owner window and ends COM.
  static FolderChoice show_dialog(HWND owner, const std::string& title) {
    ComPtr<IFileOpenDialog> dialog;
    HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog.p));
    if (FAILED(hr)) return failed(win::error_text(static_cast<unsigned long>(hr)));
    FILEOPENDIALOGOPTIONS options = 0;
    dialog.p->GetOptions(&options);
    // Added to the options already set, so the dialog's defaults stay. FOS_FORCEFILESYSTEM limits
    // the choice to items that have a file system path, which GetDisplayName asks for below.
    dialog.p->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    std::wstring wide_title = win::widen(title);
    dialog.p->SetTitle(wide_title.c_str());
    hr = dialog.p->Show(owner);
    // A cancel arrives as a failure code, so it must be tested before FAILED; the default
    // FolderChoice already means cancelled.
    if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return FolderChoice{};
    if (FAILED(hr)) return failed(win::error_text(static_cast<unsigned long>(hr)));
    ComPtr<IShellItem> item;
    hr = dialog.p->GetResult(&item.p);
    if (FAILED(hr)) return failed(win::error_text(static_cast<unsigned long>(hr)));
    PWSTR path = nullptr;
    hr = item.p->GetDisplayName(SIGDN_FILESYSPATH, &path);
    if (FAILED(hr)) return failed(win::error_text(static_cast<unsigned long>(hr)));
    std::string chosen = win::narrow(path);
    // The shell allocated this text and the caller frees it, after narrow has made its own string.
    CoTaskMemFree(path);
    FolderChoice c;
    c.outcome = FolderChoice::Outcome::chosen;
    c.folder = winpath::normalize(chosen);
    return c;
  }
};

}  // namespace

Desktop& system_desktop() {
  static WindowsDesktop d;
  return d;
}

}  // namespace kestrava

#endif
