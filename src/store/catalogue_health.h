// Whether the catalogue was found damaged: by the check at start, or by any later read or
// write that met a damaged page. Once damaged, every unit of work refuses to commit with the
// sentence kept here, and the page shows it; nothing makes it healthy again but a restart.
#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace kestrava {

class CatalogueHealth {
 public:
  // Keeps the first sentence given: the start-up check's names the newest good backup.
  void mark_damaged(const std::string& message);
  // The damage's sentence ("データベースが壊れています: …"), or nullopt while none was found.
  std::optional<std::string> damage() const;

 private:
  mutable std::mutex mu_;
  std::optional<std::string> damage_;  // guarded by mu_
};

}  // namespace kestrava
