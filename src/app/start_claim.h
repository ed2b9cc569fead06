// What a start does about the catalogue of its working directory before it opens it: serve it
// (holding its lock), or hand over to the program that serves it already.
#pragma once

#include <optional>
#include <string>

#include "host/instance_claim.h"
#include "platform/desktop.h"

namespace kestrava {

struct StartClaim {
  // Ours to hold while serving; nullopt also where the lock file could not be made (a
  // read-only folder, told on standard error), which serves unguarded.
  std::optional<InstanceClaim> claim;
  // Set when this start ends here without opening the catalogue: 0 after a hand-over (the
  // running program's address and the catalogue's place printed, the browser opened on that
  // address), 1 when the holder gave no answering port in time (told on standard error).
  std::optional<int> exit_status;
};

StartClaim claim_or_hand_over(Desktop& desktop, const std::string& lock_path, const std::string& db_file);

}  // namespace kestrava
