#pragma once
// The watch over the game-server connection while the player is logged in:
// when the session front reports the connection lost, the login manager
// starts a re-verification (ReloginAfterLoss, told whether the server has
// answered since the watch began); a Close ends the watch without one.
#include <memory>

#include "engine/core/routine.h"

namespace login {

class ProcessAutoReloginWait : public std::enable_shared_from_this<ProcessAutoReloginWait> {
 public:
  engine::Routine Start();
  // Ends the watch without a re-login (any time, any number of times).
  void Close() { closed_ = true; }
  bool closed() const { return closed_; }
  bool disconnected() const { return disconnected_; }

 private:
  engine::Routine AutoReloginWaitRoutine(std::shared_ptr<ProcessAutoReloginWait> self);
  bool closed_ = false;
  bool disconnected_ = false;
};

}  // namespace login
