// The catalogue's damage, once found.
#include "store/catalogue_health.h"

namespace kestrava {

void CatalogueHealth::mark_damaged(const std::string& message) {
  std::lock_guard lock(mu_);
  if (!damage_) damage_ = message;
}

std::optional<std::string> CatalogueHealth::damage() const {
  std::lock_guard lock(mu_);
  return damage_;
}

}  // namespace kestrava
