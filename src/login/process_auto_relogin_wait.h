#pragma once
// The watch over the game-server connection while the player is logged in:
// when the session front reports the connection lost, the login manager
// starts a re-verification (Relogin); a Close ends the watch without one.
#include <memory>

#include "engine/core/routine.h"

namespace login {

class ProcessAutoReloginWait : public std::enable_shared_from_this<ProcessAutoReloginWait> {
 public:
  engine::Routine Start();
  // Ends the watch without a re-login (any time, any number of times).
  void Close() { closed_ = true; }
  // A loss that the session front reported while the re-login that armed
  // this watch was resending, just before the watch subscribed: the watch
  // acts on it at its next check as on one it heard itself. Called once the
  // watch has begun.
  void TakeEarlierLoss() { disconnected_ = true; }
  bool closed() const { return closed_; }
  bool disconnected() const { return disconnected_; }

 private:
  engine::Routine AutoReloginWaitRoutine(std::shared_ptr<ProcessAutoReloginWait> self);
  bool closed_ = false;
  bool disconnected_ = false;
};

}  // namespace login
