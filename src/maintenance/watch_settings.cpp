// The watcher's settings record.
#include "maintenance/watch_settings.h"

#include <algorithm>
#include <array>
#include <optional>

#include "store/settings.h"
#include "store/unit_of_work.h"

namespace kestrava {

namespace {

struct TimeField {
  const char* name;
  std::int64_t WatchSettings::*member;
};
constexpr std::array<TimeField, 4> kTimes = {{{"quiet_ms", &WatchSettings::quiet_ms},
                                              {"size_look_ms", &WatchSettings::size_look_ms},
                                              {"check_period_ms", &WatchSettings::check_period_ms},
                                              {"retry_ms", &WatchSettings::retry_ms}}};

std::optional<std::int64_t> whole_number(const Json& v) {
  if (v.kind() == Json::Kind::integer) return v.as_int();
  if (v.is_number() && v.as_number() == static_cast<double>(static_cast<std::int64_t>(v.as_number())))
    return static_cast<std::int64_t>(v.as_number());
  return std::nullopt;
}

}  // namespace

WatchSettings read_watch_settings(UnitOfWork& uow) {
  WatchSettings out;
  const std::optional<Setting> s = uow.find_setting(kWatchSettingsKey);
  if (!s || !s->value()) return out;
  Json stored;
  try {
    stored = parse_json(*s->value());
  } catch (const JsonParseError&) {
    return out;
  }
  if (!stored.is_object()) return out;
  if (const Json* e = stored.find("enabled"); e && e->is_bool()) out.enabled = e->as_bool();
  for (const TimeField& t : kTimes) {
    const Json* v = stored.find(t.name);
    if (!v) continue;
    if (const std::optional<std::int64_t> n = whole_number(*v)) out.*t.member = std::clamp<std::int64_t>(*n, 0, kLongestWatchTime);
  }
  return out;
}

void put_watch_settings(UnitOfWork& uow, const WatchSettings& settings) {
  put_setting(uow, kWatchSettingsKey, to_stored_json(watch_settings_json(settings)));
}

Json watch_settings_json(const WatchSettings& settings) {
  Json out = Json::object({{"enabled", settings.enabled}});
  for (const TimeField& t : kTimes) out.set(t.name, Json(static_cast<long long>(settings.*t.member)));
  return out;
}

}  // namespace kestrava
