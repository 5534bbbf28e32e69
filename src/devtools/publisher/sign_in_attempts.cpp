#include "devtools/publisher/sign_in_attempts.h"

namespace devtools {

double SignInAttempts::LockedFor(const std::string& name, double now) const {
  auto it = names_.find(name);
  return it == names_.end() || it->second.lockedUntil <= now ? 0.0 : it->second.lockedUntil - now;
}

void SignInAttempts::MakeRoom(double now) {
  if (names_.size() < maxNames_) return;
  // Names that are not locked go first, the oldest failure first; a locked
  // name goes only when every kept name is locked.
  auto oldest = names_.end();
  for (auto it = names_.begin(); it != names_.end(); ++it) {
    const bool locked = it->second.lockedUntil > now;
    if (oldest == names_.end()) {
      oldest = it;
      continue;
    }
    const bool oldestLocked = oldest->second.lockedUntil > now;
    if ((oldestLocked && !locked) ||
        (oldestLocked == locked && it->second.lastFailure < oldest->second.lastFailure))
      oldest = it;
  }
  if (oldest != names_.end()) names_.erase(oldest);
}

bool SignInAttempts::Failed(const std::string& name, double now) {
  auto it = names_.find(name);
  if (it == names_.end()) {
    MakeRoom(now);
    if (maxNames_ == 0) return false;
    it = names_.emplace(name, Entry{}).first;
  }
  Entry& e = it->second;
  if (now - e.lastFailure > lockoutSeconds_) e.failures = 0;
  e.lastFailure = now;
  if (++e.failures < limit_) return false;
  e.failures = 0;
  e.lockedUntil = now + lockoutSeconds_;
  return true;
}

}  // namespace devtools
