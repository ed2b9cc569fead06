// The catalogue's damage, once found, and the wait for the check at start.
#include "store/catalogue_health.h"

namespace kestrava {

void CatalogueHealth::mark_damaged(const std::string& message) {
  std::lock_guard lock(mu_);
  if (!damage_) damage_ = message;
}

std::optional<std::string> CatalogueHealth::damage() const {
  std::unique_lock lock(mu_);
  settled_.wait(lock, [this] { return !checking_; });
  return damage_;
}

void CatalogueHealth::begin_check() {
  std::lock_guard lock(mu_);
  checking_ = true;
}

void CatalogueHealth::end_check(const std::optional<std::string>& damage) {
  {
    std::lock_guard lock(mu_);
    // The check's sentence comes first: it names the newest good backup, which a page met
    // meanwhile by another read does not.
    if (damage) damage_ = *damage;
    checking_ = false;
  }
  settled_.notify_all();
}

}  // namespace kestrava
