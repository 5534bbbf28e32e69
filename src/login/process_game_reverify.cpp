#include "login/process_game_reverify.h"

#include "engine/core/debug.h"
#include "login/login_clock.h"
#include "login/login_manager.h"
#include "login/step_subscriptions.h"
#include "net/net.h"

namespace login {

using engine::Debug;

engine::Routine ProcessGameReverify::Start() { return ReverifyRoutine(shared_from_this()); }

void ProcessGameReverify::CheckDisconnected() {
  if (!disconnected_) return;
  errorcode_ = ErrorCode::ERROR_NETWORK;
  Debug::Log("游戏服务器重新验证断开");
}

engine::Routine ProcessGameReverify::ReverifyRoutine(std::shared_ptr<ProcessGameReverify> self) {
  (void)self;
  net::Net& n = net::Net::Instance();
  StepSubscriptions subs;
  subs.OnDisconnect([this] { OnDisconnected(); });
  LoginManager* manager = LoginManager::Instance();
  subs.OnVerdict(manager, &LoginManager::GameVerifiedHandler, [this](bool ok) { OnGameVerified(ok); });
  Debug::Log("游戏服务器重新连接中...");
  n.ResetSeqAndWaitRestore();
  co_await n.Connect();
  if (!n.Connected()) {
    errorcode_ = ErrorCode::ERROR_NETWORK;
    Debug::Log("游戏服务器重新连接失败");
    subs.Release();
    co_return;
  }
  Debug::Log("游戏服务器重新连接成功");
  Debug::Log("游戏服务器重新验证中...");
  n.SetUseReverifyingSeq(true);
  if (manager) manager->GameVerifyReq(false);
  n.SetUseReverifyingSeq(false);
  verifyStartTick_ = LoginTick();
  if (disconnected_) {
    CheckDisconnected();
    subs.Release();
    co_return;
  }
  for (;;) {
    co_await engine::NextFrame{};
    if (verifyState_ == VerifyState::VERIFIED_SUCCESS) {
      errorcode_ = ErrorCode::ERROR_NONE;
      Debug::Log("游戏服务器重新验证成功");
      break;
    }
    if (verifyState_ == VerifyState::VERIFIED_FAILED) {
      errorcode_ = ErrorCode::ERROR_VERIFY;
      Debug::Log("游戏服务器重新验证失败");
      break;
    }
    if (TickPassed(LoginTick(), verifyStartTick_, VerifyTimeoutMs)) {
      n.Disconnect();
      errorcode_ = ErrorCode::ERROR_NETWORK;
      Debug::Log("游戏服务器重新验证超时");
      break;
    }
    if (disconnected_) break;
  }
  CheckDisconnected();
  subs.Release();
}

}  // namespace login
