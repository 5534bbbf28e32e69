#include "login/net_layer.h"

#include <string>

#include "config/client_config.h"
#include "engine/core/debug.h"
#include "login/login_manager.h"
#include "login/login_record_store.h"
#include "login/process_game_enter.h"
#include "login/role_controller.h"

namespace login {

namespace {
// The game entry waits for the server to make the game ready, or queues.
bool EntryAwaitsTheGame(const LoginManager& m) {
  const ProcessGameEnter* entry = m.gameEnter();
  if (!entry) return false;
  const ProcessGameEnter::GameEnterState state = entry->enterState();
  return state == ProcessGameEnter::GameEnterState::WAIT || state == ProcessGameEnter::GameEnterState::QUEUE;
}

// When the flow is at a point where it has asked for no role request (the
// login waits for its verdicts, or the game entry for the game), the words
// for a warning of a reply that came then; null past those points.
const char* BeforeAnyRoleRequest(const LoginManager* m) {
  if (!m) return nullptr;
  if (m->LoginRunning()) return "before the login had ended";
  if (EntryAwaitsTheGame(*m)) return "before the game was ready";
  return nullptr;
}

// A reply to a role request nothing asked for answers nothing then. Taken
// for an answer, a refusal would end the login's or the entry's waiting
// overlay while that still waits and show a role failure's box over a login
// that has not failed; a creation would enter its role, and an entry take
// the player into the game, before the game was ready. Logged, and dropped.
bool ReplyAnswers(bool asked, const char* what) {
  if (asked) return true;
  const char* when = BeforeAnyRoleRequest(LoginManager::Instance());
  if (!when) return true;
  engine::Debug::LogWarning(std::string("[Login] a ") + what + " came " + when + ", unasked for; dropped");
  return false;
}

class Layer final : public net::ILoginLayer {
 public:
  void OnLoginVerifyRep(bool success, std::shared_ptr<Packet::Token> token) override {
    if (auto* m = LoginManager::Instance()) m->OnLoginVerifyRep(success, std::move(token));
  }
  void OnGameVerifyRep(bool success) override {
    if (auto* m = LoginManager::Instance()) m->OnGameVerifyRep(success);
  }
  void SetVerifyErrorCode(int code) override {
    if (auto* m = LoginManager::Instance()) m->errorcode_verify = static_cast<LoginManager::ErrorCodeVerify>(code);
  }
  void AddLoginRecord(int level) override { LoginRecordStore::Add(config::Client::Zone(), level); }
  void OnLogout(Packet::LogoutNtf::Reason reason) override {
    if (auto* m = LoginManager::Instance()) m->OnLogout(static_cast<std::int32_t>(reason));
  }
  void QueueToEnterGame(std::int32_t waitnum) override {
    if (auto* m = LoginManager::Instance()) m->QueueToEnterGame(waitnum);
  }
  void ReadyToEnterGame() override {
    if (auto* m = LoginManager::Instance()) m->ReadyToEnterGame();
  }
  void OnListRoleResponse(std::shared_ptr<Packet::ListRoleRep> reply) override {
    // While the login waits for its verdicts it has asked for no role list
    // (the game entry asks once the game server has taken the token): a
    // list then answers nothing. Acted on, it would end the login's waiting
    // overlay and enter a role, or tell the scripts the account has none,
    // before the game server had taken the login.
    RoleController& roles = RoleController::Instance();
    const LoginManager* m = LoginManager::Instance();
    if (m && m->LoginRunning() && !roles.ListAsked()) {
      engine::Debug::LogWarning("[Login] a role list came before the login had ended, unasked for; dropped");
      return;
    }
    // Nor has it asked while the game entry waits for the server to make
    // the game ready, or queues: the entry asks once the game is ready.
    // Acted on, a list then would end the entry's waiting overlay or enter
    // a role before the game was ready, and the entry's own list would tell
    // the scripts a second time.
    if (m && EntryAwaitsTheGame(*m) && !roles.ListAsked()) {
      engine::Debug::LogWarning("[Login] a role list came before the game was ready, unasked for; dropped");
      return;
    }
    roles.OnListRoleResponse(std::move(reply));
  }
  bool OnListRoleRefused() override {
    RoleController& roles = RoleController::Instance();
    if (!ReplyAnswers(roles.ListAsked(), "refused role list")) return false;
    roles.OnListRoleRefused();
    return true;
  }
  bool OnCreateRoleAccepted(std::uint64_t roleid) override {
    RoleController& roles = RoleController::Instance();
    if (!ReplyAnswers(roles.CreateAsked(), "role creation")) return false;
    roles.OnCreateRoleResponse(roleid);
    return true;
  }
  bool OnCreateRoleRefused() override {
    RoleController& roles = RoleController::Instance();
    if (!ReplyAnswers(roles.CreateAsked(), "refused role creation")) return false;
    roles.OnCreateRoleRefused();
    return true;
  }
  void OnRemoveRoleResponse(std::uint64_t roleid) override { RoleController::Instance().OnRemoveRoleResponse(roleid); }
  bool OnEnterRoleAccepted() override {
    RoleController& roles = RoleController::Instance();
    if (!ReplyAnswers(roles.EntryAsked(), "role entry")) return false;
    roles.OnEnterRoleResponse(true);
    return true;
  }
  bool OnEnterRoleRefused() override {
    RoleController& roles = RoleController::Instance();
    if (!ReplyAnswers(roles.EntryAsked(), "refused role entry")) return false;
    roles.OnEnterRoleResponse(false);
    return true;
  }
};
}  // namespace

net::ILoginLayer& NetLayer() {
  static Layer layer;
  return layer;
}

}  // namespace login
