// Whether the catalogue was found damaged: by the check at start, or by any later read or
// write that met a damaged page. Once damaged, every unit of work refuses to commit with the
// sentence kept here, and the page shows it; nothing makes it healthy again but a restart.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

namespace kestrava {

class CatalogueHealth {
 public:
  // Keeps the first sentence given: the start-up check's names the newest good backup.
  void mark_damaged(const std::string& message);
  // The damage's sentence ("データベースが壊れています: …"), or nullopt while none was found.
  // While a check of the whole file is under way, waits for its verdict: what the check would
  // refuse is never served or written in the meantime.
  std::optional<std::string> damage() const;

  // A check of the whole file begins (the one at start, which runs beside serving).
  void begin_check();
  // Its verdict: the damage's sentence, or nullopt when it found none. Wakes every waiter.
  void end_check(const std::optional<std::string>& damage);

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable settled_;
  std::optional<std::string> damage_;  // guarded by mu_
  bool checking_ = false;              // guarded by mu_
};

}  // namespace kestrava
