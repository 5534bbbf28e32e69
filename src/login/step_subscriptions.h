#pragma once
// A step's two callbacks while it waits for a verdict: one on the session
// front's lost-connection event, one on a handler slot of the login manager.
// Release removes both (the connection's first); a routine that is stopped
// before its end removes them when its frame goes, so neither the session
// nor the manager keeps a callback into a step that no longer exists.
#include <functional>

#include "engine/objects/object.h"
#include "login/login_manager.h"
#include "net/net.h"

namespace login {

class StepSubscriptions {
 public:
  StepSubscriptions() = default;
  StepSubscriptions(const StepSubscriptions&) = delete;
  StepSubscriptions& operator=(const StepSubscriptions&) = delete;
  ~StepSubscriptions() { Release(); }

  void OnDisconnect(std::function<void()> fn) { netToken_ = net::Net::Instance().AddDisconnectHandler(std::move(fn)); }
  // `slot` is a member of the login manager `owner`.
  void OnVerdict(LoginManager* owner, BoolSlot LoginManager::*slot, std::function<void(bool)> fn) {
    if (!owner) return;
    manager_ = owner;
    slot_ = slot;
    slotToken_ = (owner->*slot).Add(std::move(fn));
  }
  void Release() {
    if (netToken_) net::Net::Instance().RemoveDisconnectHandler(netToken_);
    netToken_ = 0;
    if (slotToken_ && manager_) (manager_.get()->*slot_).Remove(slotToken_);
    slotToken_ = 0;
    manager_ = nullptr;
  }

 private:
  int netToken_ = 0;
  int slotToken_ = 0;
  engine::Ref<LoginManager> manager_;
  BoolSlot LoginManager::*slot_ = nullptr;
};

}  // namespace login
