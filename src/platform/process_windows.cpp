// The process on Windows: standard streams, ending itself, and the restart through
// Windows Script Host.
#ifdef _WIN32

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/win_text.h"

namespace kestrava {

namespace {

std::mutex stdout_mu;

bool stream_missing(DWORD which, FILE* stream) {
  HANDLE h = GetStdHandle(which);
  return h == nullptr || h == INVALID_HANDLE_VALUE || _fileno(stream) < 0;
}

}  // namespace

void prepare_standard_streams() {
  // A build without a console window has no standard streams at all.
  if (stream_missing(STD_OUTPUT_HANDLE, stdout)) std::freopen("NUL", "w", stdout);
  if (stream_missing(STD_ERROR_HANDLE, stderr)) std::freopen("NUL", "w", stderr);
}

void write_stdout_line(const std::string& line) {
  std::lock_guard<std::mutex> lock(stdout_mu);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputs("\n", stdout);  // the text stream writes it as CR LF
  std::fflush(stdout);
}

std::string start_path_of(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::string first = wide && count > 0 ? win::narrow(wide[0]) : std::string();
  if (wide) LocalFree(wide);
  if (!first.empty()) return first;
  return argc > 0 && argv[0] ? argv[0] : "kestrava.exe";
}

std::string executable_dir() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return winpath::dirname(start_path());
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
  TerminateProcess(GetCurrentProcess(), 15);
  ExitProcess(15);
}

void start_restart_helper(const std::string& script_path) {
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
