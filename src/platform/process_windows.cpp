// The process on Windows: ending itself, and the restart through
// Windows Script Host.
#ifdef _WIN32

#include <windows.h>
#include <shellapi.h>

#include <stdexcept>

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/tray.h"
#include "platform/win_text.h"

namespace kestrava {

std::string start_path_of(int argc, char** argv) {
  int count = 0;
  // The array is one block that the caller must release with LocalFree, so the first argument is
  // converted before that.
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::string first = wide && count > 0 ? win::narrow(wide[0]) : std::string();
  if (wide) LocalFree(wide);
  if (!first.empty()) return first;
  return argc > 0 && argv[0] ? argv[0] : "kestrava.exe";
}

std::string executable_dir(const std::string& start_path) {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return winpath::dirname(start_path);
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    buf.resize(buf.size() * 2);
  }
  return winpath::dirname(win::narrow(buf));
}

void terminate_self() {
  run_ending_step();
  remove_tray_icon();  // a process ended at once leaves its icon up until the pointer passes over it
  TerminateProcess(GetCurrentProcess(), 15);
  ExitProcess(15);
}

void start_restart_helper(const std::string& script_path, const std::string&) {
  std::wstring command = L"cmd /c wscript \"" + win::widen(script_path) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
    throw std::runtime_error(win::error_text(GetLastError()));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

}  // namespace kestrava

#endif
