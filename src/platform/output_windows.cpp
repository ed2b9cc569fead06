// The program's output on Windows: a GUI program has no console of its own, so it attaches
// to the one it was started from; a console gets wide text, a pipe or a file UTF-8 bytes; a
// failed start with nobody to read it is shown in a message box.
#ifdef _WIN32

#include <windows.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/output.h"
#include "platform/output_native.h"
#include "platform/output_rules.h"
#include "platform/win_text.h"

namespace kestrava {

namespace {

struct Target {
  HANDLE handle = nullptr;
  StreamKind kind = StreamKind::none;
};

struct Targets {
  Target out, err;
};

// A handle that names no open object (a GUI program may be handed its parent's stale
// values) counts as none.
HANDLE usable_std_handle(DWORD which) {
  HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
  SetLastError(NO_ERROR);
  return GetFileType(h) == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR ? nullptr : h;
}

StreamKind kind_of(HANDLE h) {
  DWORD mode = 0;
  const bool usable = h != nullptr;
  return stream_kind(usable, usable && GetFileType(h) == FILE_TYPE_CHAR, usable && GetConsoleMode(h, &mode) != 0);
}

// The streams as found at the first write (or at prepare_standard_streams()): each kept
// where it leads somewhere; where one leads nowhere and the program has no console, the
// console of the program that started it, if there is one.
Targets find_targets() {
  Targets t;
  t.out.handle = usable_std_handle(STD_OUTPUT_HANDLE);
  t.err.handle = usable_std_handle(STD_ERROR_HANDLE);
  if ((!t.out.handle || !t.err.handle) && GetConsoleWindow() == nullptr && AttachConsole(ATTACH_PARENT_PROCESS)) {
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
      if (!t.out.handle) t.out.handle = console;
      if (!t.err.handle) t.err.handle = console;
    }
  }
  t.out.kind = kind_of(t.out.handle);
  t.err.kind = kind_of(t.err.handle);
  return t;
}

const Targets& targets() {
  static const Targets t = find_targets();
  return t;
}

std::mutex write_mu;  // one line at a time over both streams: they may be one console

bool has_desktop() {
  HWINSTA station = GetProcessWindowStation();
  USEROBJECTFLAGS flags{};
  if (!station || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr)) return false;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

bool box_suppressed() {
  wchar_t value[8];
  const DWORD n = GetEnvironmentVariableW(L"KESTRAVA_NO_MESSAGE_BOX", value, 8);
  return n > 0;
}

}  // namespace

void prepare_standard_streams() {
  targets();
  // The C runtime's own streams (written by the libraries, such as FFmpeg's messages) must
  // not fail either where there is no stream at all.
  if (GetStdHandle(STD_OUTPUT_HANDLE) == nullptr || _fileno(stdout) < 0) std::freopen("NUL", "w", stdout);
  if (GetStdHandle(STD_ERROR_HANDLE) == nullptr || _fileno(stderr) < 0) std::freopen("NUL", "w", stderr);
}

namespace native_output {

void write_line(Stream stream, const std::string& line) {
  const Target& target = stream == Stream::out ? targets().out : targets().err;
  if (target.kind == StreamKind::none) return;
  std::lock_guard<std::mutex> lock(write_mu);
  if (target.kind == StreamKind::console) {
    const std::u16string wide = console_text(line);
    DWORD written = 0;
    if (WriteConsoleW(target.handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr)) return;
    // A console handle that no longer answers is written as bytes below.
  }
  const std::string bytes = line + "\r\n";
  DWORD written = 0;
  WriteFile(target.handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void show_failure(const std::string& text) {
  if (!failure_box_wanted(targets().err.kind, has_desktop(), box_suppressed())) return;
  MessageBoxW(nullptr, win::widen(text).c_str(), L"Kestrava", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace native_output

}  // namespace kestrava

#endif
