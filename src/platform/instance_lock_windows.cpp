// The instance lock on Windows: LockFileEx on a handle of our own, which the system releases
// when the handle closes, at the latest when the process ends. The locked byte lies far beyond
// the text, since a Windows lock keeps other processes from reading the bytes it covers.
#ifdef _WIN32

#include <windows.h>

#include <stdexcept>

#include "platform/instance_lock.h"
#include "platform/win_text.h"

namespace kestrava {
namespace {

constexpr DWORD kLockedByteHigh = 0x40000000;  // offset 2^62: never part of the text

OVERLAPPED locked_byte() {
  OVERLAPPED at{};
  at.OffsetHigh = kLockedByteHigh;
  return at;
}

}  // namespace

std::optional<InstanceLock> InstanceLock::try_take(const std::string& path) {
  // Not inheritable (no security attributes), shared for reading and writing so that a second
  // start can read the port.
  HANDLE h = CreateFileW(win::widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error(path + ": " + win::error_text(GetLastError()));
  OVERLAPPED at = locked_byte();
  if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
    return InstanceLock(reinterpret_cast<std::intptr_t>(h));
  const DWORD error = GetLastError();
  CloseHandle(h);
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return std::nullopt;
  throw std::runtime_error(path + ": " + win::error_text(error));
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

InstanceLock::~InstanceLock() {
  if (handle_ == -1) return;
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  OVERLAPPED at = locked_byte();
  UnlockFileEx(h, 0, 1, 0, &at);
  CloseHandle(h);
}

bool InstanceLock::write(const std::string& text) {
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(h, start, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) return false;
  DWORD written = 0;
  if (!WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) return false;
  return written == text.size();
}

}  // namespace kestrava

#endif
