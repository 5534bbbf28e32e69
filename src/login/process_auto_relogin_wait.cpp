/*
 * Polls once a frame until the disconnect handler or Close sets its flag, then reports a loss to
 * the login manager unless the watch was closed.
 */
#include "login/process_auto_relogin_wait.h"

#include "engine/core/debug.h"
#include "login/login_manager.h"
#include "net/net.h"

namespace login {

using engine::Debug;

engine::Routine ProcessAutoReloginWait::Start() { return AutoReloginWaitRoutine(shared_from_this()); }

engine::Routine ProcessAutoReloginWait::AutoReloginWaitRoutine(std::shared_ptr<ProcessAutoReloginWait> self) {
  closed_ = false;
  disconnected_ = false;
  Debug::Log("等待自动重登开始");
  std::weak_ptr<ProcessAutoReloginWait> weak = self;
  net::Net& n = net::Net::Instance();
  const int token = n.AddDisconnectHandler([weak] {
    if (auto s = weak.lock()) s->disconnected_ = true;
  });
  // Also removes the handler if the routine is destroyed while suspended.
  struct Unsubscribe {
    int token;
    ~Unsubscribe() { net::Net::Instance().RemoveDisconnectHandler(token); }
  } unsubscribe{token};
  // With 12 packets counted here, 12 at the loss passes false and 13 true.
  const std::uint64_t received = n.packetsReceived();
  while (!disconnected_ && !closed_) co_await engine::NextFrame{};
  n.RemoveDisconnectHandler(token);
  Debug::Log("等待自动重登结束");
  if (!closed_)
    if (LoginManager* m = LoginManager::Instance()) m->ReloginAfterLoss(n.packetsReceived() > received);
}

}  // namespace login
