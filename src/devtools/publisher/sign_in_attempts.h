#pragma once
// The publisher server's limit on password attempts: after a number of
// wrong passwords in a row an account name is locked for a while, and no
// sign-in to it (a right password neither) is checked until the lock ends.
// Wrong passwords older than the lock-out period are forgotten. Names are
// counted whether an account has them or not, so the answers tell nobody
// which names exist; the record is bounded, dropping the names that are
// not locked, oldest first. Times are engine::Clock's monotonic seconds.
#include <cstddef>
#include <map>
#include <string>

namespace devtools {

class SignInAttempts {
 public:
  SignInAttempts(int limit, double lockoutSeconds, std::size_t maxNames)
      : limit_(limit), lockoutSeconds_(lockoutSeconds), maxNames_(maxNames) {}

  // Seconds the name stays locked after `now`; 0 when it is not locked.
  double LockedFor(const std::string& name, double now) const;
  // A wrong password for the name; true when it locks the name.
  bool Failed(const std::string& name, double now);
  // A right password: the wrong ones before are forgotten.
  void Succeeded(const std::string& name) { names_.erase(name); }
  std::size_t names() const { return names_.size(); }

 private:
  struct Entry {
    int failures = 0;
    double lastFailure = 0;
    double lockedUntil = 0;
  };
  void MakeRoom(double now);

  int limit_;
  double lockoutSeconds_;
  std::size_t maxNames_;
  std::map<std::string, Entry> names_;
};

}  // namespace devtools
