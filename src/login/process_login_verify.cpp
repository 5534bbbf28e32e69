#include "login/process_login_verify.h"

#include "config/client_config.h"
#include "engine/core/debug.h"
#include "login/login_manager.h"
#include "login/step_subscriptions.h"
#include "net/net.h"

namespace login {

// A server that drops the connection before it says anything: what
// happened, and no guess at why.
constexpr const char* kLoginUnanswered = "[Login] the login server closed the connection without answering";
// A server whose replies come in frames this client cannot read, and which
// then closes: the reply itself shows the keys differ.
constexpr const char* kLoginUnreadable =
    "[Login] the login server answered in frames this client cannot read, then the connection closed; a server "
    "whose session key differs from this client's (Resources/NetConfig.json) writes such frames";

using engine::Debug;

engine::Routine ProcessLoginVerify::Start() { return LoginVerifyRoutine(shared_from_this()); }

engine::Routine ProcessLoginVerify::LoginVerifyRoutine(std::shared_ptr<ProcessLoginVerify> self) {
  (void)self;  // kept alive by the routine's frame
  // The session front reorders the list it is given; the configured one stays.
  loginUrls_ = config::Client::LoginUrls();
  Debug::Log("登录服务器连接中...");
  net::Net& n = net::Net::Instance();
  if (loginUrls_.empty()) Debug::LogError("[Login] no login server address is set for the zone");
  // The account is sent only over a connection made to a login server of
  // this list, never over one the session holds to another server.
  n.Close();
  co_await n.Open(loginUrls_);
  if (!n.Connected()) {
    errorcode_ = ErrorCode::ERROR_NETWORK;
    Debug::Log("登录服务器连接失败");
    co_return;
  }
  Debug::Log("登录服务器连接成功");
  StepSubscriptions subs;
  subs.OnDisconnect([this] { verdict_.OnDisconnected(); });
  LoginManager* manager = LoginManager::Instance();
  // The login server's part ends with its acceptance: the login closes its
  // connection on the next step and takes the token to the game server.
  // What it sent behind the acceptance in the same breath (a notice that it
  // closes, or signs the account out there) belongs to that ended connection,
  // as what it sends a moment later does, which is never read: it is
  // dropped, or a logout notice would end the login that was accepted.
  subs.OnVerdict(manager, &LoginManager::LoginVerifiedHandler, [this](bool ok) {
    verdict_.OnVerdict(ok);
    if (ok) net::Net::Instance().DropReceived();
  });
  Debug::Log("登录服务器验证中...");
  if (manager) manager->LoginVerifyReq();
  // A wait that runs out ends the session it waited on: the player is told
  // the connection failed, and an answer the login server sent after the limit
  // must not go on into a login that has ended (a token taken, the zone
  // recorded, the platform told, a game entry made behind the box).
  VerdictWait::Outcome outcome;
  co_await verdict_.Wait(VerifyTimeoutMs, {"登录服务器验证成功", "登录服务器验证失败",
                                          "登录服务器验证超时", "登录服务器验证断开",
                                          kLoginUnanswered, kLoginUnreadable},
                         outcome, [&n] { n.Close(); });
  errorcode_ = VerdictWait::ErrorOf<ErrorCode>(outcome);
  subs.Release();
}

}  // namespace login
