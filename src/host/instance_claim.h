// One program per catalogue: a start claims the catalogue of its working directory through the
// lock file beside it, or finds the program that serves it already.
//
// The lock file's text is two lines: the port of the last run that served this catalogue (a
// preference only, so that a bookmark keeps working), then the port of the program that holds
// the lock, written once it serves. A holder that has not bound its port yet has no second line.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/instance_lock.h"

namespace kestrava {

inline constexpr const char* kInstanceLockName = "kestrava.lock";

struct LockText {
  int last_port = 0;     // 0: none yet
  int serving_port = 0;  // 0: the holder does not serve yet
};
// Each line counts only when whole (ended by "\n") and a port (1-65535); anything else is 0.
LockText parse_lock_text(std::string_view text);
std::string lock_text(const LockText& t);

// True when the program on 127.0.0.1:`port` answers GET /api/catalogue-location within a
// second with `catalogue_path` as its catalogue: Kestrava serving this very catalogue, not
// whatever program took a port that a lock file still names (a lock that a killed program's
// system has not released yet, say).
bool serves_catalogue(int port, const std::string& catalogue_path);

struct InstanceClaim {
  // Ours: the catalogue may be opened. Its file then says that we do not serve yet.
  std::optional<InstanceLock> lock;
  int preferred_port = 0;  // the port of the last run, when there was one
  // Without the lock: "http://127.0.0.1:{port}" of the program that serves the catalogue, or
  // empty when its holder gave no answering port within the patience.
  std::string running_url;
};

struct ClaimWaiting {
  std::chrono::milliseconds patience{1500};
  // Called between two looks at a holder that does not answer yet (a short sleep).
  std::function<void()> pause;
  // Whether the holder's port is the program to hand over to (serves_catalogue of the start's
  // catalogue); without it, no port is.
  std::function<bool(int)> answers;
};

// Takes the lock at `lock_path`, or else looks at the holder's port until it answers or the
// patience has passed; a holder that ends meanwhile leaves the lock to this start. Throws
// std::runtime_error when the lock file cannot be opened.
InstanceClaim claim_catalogue(const std::string& lock_path, const ClaimWaiting& waiting = {});

// After binding: the lock file names `port` as both the last and the serving port.
bool announce_port(InstanceLock& lock, int port);

}  // namespace kestrava
