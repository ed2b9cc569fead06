// The open connections, so that their number has a cap: when a new one would pass it, the
// connection idle longest (waiting for its next request) is closed first; when none is
// idle, the new one is refused. Used from the accepting thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace kestrava {

class ConnectionTable {
 public:
  using Id = std::uint64_t;
  explicit ConnectionTable(std::size_t cap) : cap_(cap) {}
  // Takes in a connection that `close` ends; nullopt when it cannot be taken.
  std::optional<Id> admit(std::function<void()> close);
  // Idle: waiting for the first byte of a request.
  void set_idle(Id id, bool idle);
  void remove(Id id);
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::function<void()> close;
    std::optional<std::uint64_t> idle_since;  // the idle order's key
  };
  std::size_t cap_;
  Id next_id_ = 1;
  std::uint64_t next_idle_ = 1;
  std::map<Id, Entry> entries_;
  std::map<std::uint64_t, Id> idle_order_;  // oldest first
};

}  // namespace kestrava
