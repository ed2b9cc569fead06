// The table of open connections.
#include "host/connection_table.h"

#include <utility>

namespace kestrava {

// Caps the open connections by closing idle ones to make room. An entry's idle_since, when set, is
// its key in idle_order_, so the two are written and erased together. Keys only rise, so the first
// row is the longest idle.
std::optional<ConnectionTable::Id> ConnectionTable::admit(std::function<void()> close) {
  while (entries_.size() >= cap_ && !idle_order_.empty()) {
    const Id oldest = idle_order_.begin()->second;
    // Taken out before remove destroys the entry, and called last, when the table is already
    // settled.
    std::function<void()> close_oldest = std::move(entries_[oldest].close);
    remove(oldest);
    if (close_oldest) close_oldest();
  }
  if (entries_.size() >= cap_) return std::nullopt;
  const Id id = next_id_++;
  entries_[id] = Entry{std::move(close), std::nullopt};
  return id;
}

void ConnectionTable::set_idle(Id id, bool idle) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  if (it->second.idle_since) idle_order_.erase(*it->second.idle_since);
  it->second.idle_since.reset();
  if (idle) {
    it->second.idle_since = next_idle_++;
    idle_order_[*it->second.idle_since] = id;
  }
}

void ConnectionTable::remove(Id id) {
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  if (it->second.idle_since) idle_order_.erase(*it->second.idle_since);
  entries_.erase(it);
}

}  // namespace kestrava
