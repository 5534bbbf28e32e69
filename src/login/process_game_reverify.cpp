/*
 * Reconnects, sends the token again and turns what follows into errorcode_ and lost_. The
 * disconnect and verdict handlers both feed verdict_, whose wait yields the one outcome.
 */
#include "login/process_game_reverify.h"

#include "engine/core/debug.h"
#include "login/login_manager.h"
#include "login/step_subscriptions.h"
#include "net/net.h"

namespace login {

using engine::Debug;

engine::Routine ProcessGameReverify::Start() { return ReverifyRoutine(shared_from_this()); }

engine::Routine ProcessGameReverify::ReverifyRoutine(std::shared_ptr<ProcessGameReverify> self) {
  (void)self;
  net::Net& n = net::Net::Instance();
  StepSubscriptions subs;
  // Subscribed before Connect, so a loss right after the connection comes up still reaches
  // verdict_.
  subs.OnDisconnect([this] { verdict_.OnDisconnected(); });
  LoginManager* manager = LoginManager::Instance();
  subs.OnVerdict(manager, &LoginManager::GameVerifiedHandler, [this](bool ok) { verdict_.OnVerdict(ok); });
  Debug::Log("游戏服务器重新连接中...");
  n.ResetSeqAndWaitRestore();
  co_await n.Connect();
  if (!n.Connected()) {
    // lost_ stays false here, as no connection was restored.
    errorcode_ = ErrorCode::ERROR_NETWORK;
    Debug::Log("游戏服务器重新连接失败");
    subs.Release();
    co_return;
  }
  Debug::Log("游戏服务器重新连接成功");
  Debug::Log("游戏服务器重新验证中...");
  // Raised for this one send; left on, later packets would take the re-verification number too.
  n.SetUseReverifyingSeq(true);
  if (manager) manager->GameVerifyReq(false);
  n.SetUseReverifyingSeq(false);
  VerdictWait::Outcome outcome;
  co_await verdict_.Wait(VerifyTimeoutMs, {"游戏服务器重新验证成功", "游戏服务器重新验证失败",
                                          "游戏服务器重新验证超时", "游戏服务器重新验证断开"},
                         outcome, [&n] { n.Disconnect(); });
  errorcode_ = VerdictWait::ErrorOf<ErrorCode>(outcome);
  lost_ = outcome == VerdictWait::Outcome::Lost;
  subs.Release();
}

}  // namespace login
