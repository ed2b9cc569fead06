// The folder watcher's settings: one record of the settings table beside the other three
// (key "WATCH_SETTINGS", a JSON object), so that the settings route's reply stays as it is.
// A missing record, a value that is no JSON object, or a member of the wrong type reads as
// its default: a catalogue of an earlier version watches with the defaults.
#pragma once

#include <cstdint>
#include <string>

#include "common/json.h"

namespace kestrava {

class UnitOfWork;

inline constexpr const char* kWatchSettingsKey = "WATCH_SETTINGS";

struct WatchSettings {
  bool enabled = true;
  std::int64_t quiet_ms = 10'000;          // a folder must be quiet this long before its scan
  std::int64_t size_look_ms = 3'000;       // between the two looks at the new files' sizes
  std::int64_t check_period_ms = 600'000;  // the periodic check of network and removable drives
  std::int64_t retry_ms = 2'000;           // while another task runs, the scan is tried again after this
};

// Each time is kept within 0 .. one day (a stored value outside is taken at that bound).
WatchSettings read_watch_settings(UnitOfWork& uow);
void put_watch_settings(UnitOfWork& uow, const WatchSettings& settings);  // pending until commit

Json watch_settings_json(const WatchSettings& settings);

// The longest time a setting takes, in milliseconds: one day.
inline constexpr std::int64_t kLongestWatchTime = 24LL * 60 * 60 * 1000;

}  // namespace kestrava
