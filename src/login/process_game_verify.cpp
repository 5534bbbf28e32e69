#include "login/process_game_verify.h"

#include <algorithm>
#include <random>

#include "config/client_config.h"
#include "engine/core/debug.h"
#include "login/login_manager.h"
#include "login/step_subscriptions.h"
#include "net/net.h"

namespace login {

// A server that drops the connection before it says anything: what
// happened, and no guess at why.
constexpr const char* kLoginUnanswered = "[Login] the game server closed the connection without answering";
// A server whose replies come in frames this client cannot read, and which
// then closes: the reply itself shows the keys differ.
constexpr const char* kLoginUnreadable =
    "[Login] the game server answered in frames this client cannot read, then the connection closed; a server "
    "whose session key differs from this client's (Resources/NetConfig.json) writes such frames";

using engine::Debug;

bool SplitServerAddress(const std::string& entry, std::string& host, int& port) {
  const auto colon = entry.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= entry.size()) return false;
  const std::string digits = entry.substr(colon + 1);
  if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const int p = std::stoi(digits);
  if (p < 1 || p > 65535) return false;
  host = entry.substr(0, colon);
  port = p;
  return true;
}

namespace {
std::mt19937& Rng() {
  static std::mt19937 rng{std::random_device{}()};
  return rng;
}
}  // namespace

engine::Routine ProcessGameVerify::Start() { return GameVerifyRoutine(shared_from_this()); }

engine::Routine ProcessGameVerify::GameVerifyRoutine(std::shared_ptr<ProcessGameVerify> self) {
  (void)self;
  std::vector<std::string> urls = config::Client::GameUrls();
  const std::size_t count = urls.size();
  for (std::size_t i = 0; i + 1 < count; ++i) {
    std::uniform_int_distribution<std::size_t> pick(i, count - 1);
    std::swap(urls[i], urls[pick(Rng())]);
  }
  if (urls.empty()) {
    // Nothing verified the token: that is no success.
    Debug::LogError("[Login] no game server address is set for the zone");
    errorcode_ = ErrorCode::ERROR_NETWORK;
    co_return;
  }
  for (const std::string& entry : urls) {
    verdict_ = VerdictWait{};
    errorcode_ = ErrorCode::ERROR_NONE;
    // The reason is each address's own: a refusal that gives none (a code
    // of no known kind) must not be read as the overload the last address
    // gave, which would send the token on and show the overload's box.
    if (LoginManager* m = LoginManager::Instance())
      m->errorcode_verify = LoginManager::ErrorCodeVerify::VERIFY_ERROR_NONE;
    attempts_.push_back(entry);
    std::string host;
    int port = 0;
    if (!SplitServerAddress(entry, host, port)) {
      Debug::LogError("[Login] game server address \"" + entry + "\" is not host:port; skipped");
      errorcode_ = ErrorCode::ERROR_NETWORK;
      continue;
    }
    co_await VerifyAddress(host, port);
    if (errorcode_ == ErrorCode::ERROR_NONE) co_return;
    if (errorcode_ == ErrorCode::ERROR_VERIFY) {
      LoginManager* m = LoginManager::Instance();
      if (!m || m->errorcode_verify != LoginManager::ErrorCodeVerify::VERIFY_ERROR_GAME_OVERLOAD) co_return;
    }
  }
}

engine::Routine ProcessGameVerify::VerifyAddress(std::string host, int port) {
  const std::string where = host + ":" + std::to_string(port);
  Debug::Log("游戏服务器[" + where + "]连接中...");
  net::Net& n = net::Net::Instance();
  // What an earlier connection said of the game entry (an address given up
  // after it sent the game-ready notice or a queue place, or the login
  // server) is no word of this server's: the session this address may take
  // waits for its own notices. The earlier connection is closed by the time
  // the new one is opened, so nothing of it comes after this point.
  if (LoginManager* m = LoginManager::Instance()) m->StopGameEnter();
  co_await n.Open(host, port);
  if (!n.Connected()) {
    errorcode_ = ErrorCode::ERROR_NETWORK;
    Debug::Log("游戏服务器[" + where + "]连接失败");
    co_return;
  }
  Debug::Log("游戏服务器[" + where + "]连接成功");
  StepSubscriptions subs;
  subs.OnDisconnect([this] { verdict_.OnDisconnected(); });
  LoginManager* manager = LoginManager::Instance();
  subs.OnVerdict(manager, &LoginManager::GameVerifiedHandler, [this](bool ok) { verdict_.OnVerdict(ok); });
  Debug::Log("游戏服务器验证中...");
  if (manager) manager->GameVerifyReq(true);
  // A wait that runs out ends the session it waited on: the player is told
  // the connection failed, and an answer the game server sent after the limit
  // must not go on into a login that has ended (a token taken, the zone
  // recorded, the platform told, a game entry made behind the box).
  VerdictWait::Outcome outcome;
  co_await verdict_.Wait(VerifyTimeoutMs, {"游戏服务器验证成功", "游戏服务器验证失败",
                                          "游戏服务器验证超时", "游戏服务器验证断开",
                                          kLoginUnanswered, kLoginUnreadable},
                         outcome, [&n] { n.Close(); });
  errorcode_ = VerdictWait::ErrorOf<ErrorCode>(outcome);
  subs.Release();
}

}  // namespace login
