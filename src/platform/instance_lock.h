// The lock that makes one program per catalogue: an operating-system lock on a small file
// beside the catalogue, held by an open handle, so that it ends with the process however the
// process ends (a crash or kill -9 leaves nothing held). The file's text is the program's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrava {

class InstanceLock {
 public:
  // Takes the lock on the file at `path` (created when missing) without waiting: nullopt when
  // another process holds it. Throws std::runtime_error when the file cannot be opened or
  // locked for any other reason. The handle is not inherited by child processes.
  static std::optional<InstanceLock> try_take(const std::string& path);

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&&) = delete;
  InstanceLock(const InstanceLock&) = delete;
  ~InstanceLock();  // releases the lock

  // Replaces the whole text of the file by `text` in one write; false when that failed. Other
  // processes may read the file meanwhile (the lock keeps no reader out).
  bool write(const std::string& text);

 private:
  explicit InstanceLock(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;  // a descriptor on POSIX, a HANDLE on Windows; -1 when moved from
};

// The whole text of the file at `path`, read without any lock; empty when it cannot be read.
std::string read_lock_text(const std::string& path);

}  // namespace kestrava
