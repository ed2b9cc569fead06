// A consistent copy of a database file while others use it (SQLite's online backup), and the
// checks around it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kestrava {

struct CopyPace {
  int pages_per_step = 64;                     // a step holds the read lock this long only
  std::chrono::milliseconds pause{2};          // between steps, so writers get their turn
  std::chrono::milliseconds give_up{120'000};  // a source written without rest never settles
  // Asked between steps (when set): true ends the copy at once, as a failure.
  std::function<bool()> stop_requested;
};

// Copies the database at `source` into `target` (created or overwritten), in steps; the copy
// is the state of the source at one moment. Opens the source read-only. Throws
// std::runtime_error with SQLite's message on failure, or when `pace.stop_requested` says so
// (the target may then be partial).
void copy_database_online(const std::string& source, const std::string& target, const CopyPace& pace = {});

// "ok" when PRAGMA quick_check passes on the file at `path`; otherwise its first complaint or
// the failure to open it.
std::string quick_check(const std::string& path);

// The first complaint of that check when the file is damaged (the check found a fault, or
// SQLite met a damaged page); nullopt when the check passed or could not be run for another
// reason (a lock held by another program, a file it may not read): those are no damage.
std::optional<std::string> damage_found(const std::string& path);


}  // namespace kestrava

namespace kestrava {

// True when the database at `path` holds a row in videos or in settings: something the user
// made. Read-only.
bool holds_user_rows(const std::string& path);

// The file change counter of the database at `path` (bytes 24-27 of its header), read under a
// read lock, so never from a header half written. A database in rollback-journal mode, as the
// catalogue is, counts every transaction that changed it, whatever its file system does with
// modification times. nullopt when the file cannot be read as a database.
std::optional<std::uint32_t> change_counter(const std::string& path);

// Writes `counter` into the header of the database file `path`, which nobody else has open
// (a finished copy), as its change counter and as the counter its in-header page count is
// valid for: the copy then says which state of its source it holds. Throws
// std::runtime_error when the file cannot be written.
void set_change_counter(const std::string& path, std::uint32_t counter);

}  // namespace kestrava
