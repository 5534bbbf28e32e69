#pragma once
// The login manager ("LoginManager"): the one long-lived object of a login
// session. It holds the typed account and password, the login server's
// token and the last verification codes, sends the login, token-login and
// logout requests, runs the two login sequences (the full login and the
// re-verification after a lost connection), owns the game-entry step and
// the wait before an automatic re-login, shows the flow's message boxes and
// takes the client back to the launcher. The message handlers reach it
// through net::ILoginLayer (login/net_layer.h), the login screens directly.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/base.h"
#include "engine/objects/object.h"
#include "engine/core/routine.h"
#include "login.pb.h"
#include "login/handler_slot.h"

namespace engine {
class GameObject;
}

namespace login {

class ProcessGameEnter;
class ProcessAutoReloginWait;

class LoginManager : public core::Manager {
 public:
  // Message ids of the requests the manager sends.
  static constexpr std::uint16_t kLoginReqId = 3;
  static constexpr std::uint16_t kTokenLoginReqId = 5;
  static constexpr std::uint16_t kLogoutRequestId = 15;
  // The login screen's templates.
  static constexpr const char* kLoginPanel = "ui_login_panel";
  static constexpr const char* kReviewLoginPanel = "ui_review_login_panel";
  // The longest the game manager's reset may take on the way to the
  // launcher before the launcher scene is loaded anyway (milliseconds).
  static constexpr std::uint64_t kResetLimitMs = 30000;

  enum class ErrorCodeConnect : std::int32_t {
    CONNECT_ERROR_NONE = 0,
    CONNECT_ERROR_UNUSUAL = 1,
    CONNECT_ERROR_TIMEOUT = 2,
  };
  enum class ErrorCodeVerify : std::int32_t {
    VERIFY_ERROR_NONE = 0,
    VERIFY_ERROR_LOGIN_PARAM = 1,
    VERIFY_ERROR_LOGIN_PASSWORD = 2,
    VERIFY_ERROR_LOGIN_FIRSTCREATE = 4,
    VERIFY_ERROR_GAME_VERIFY = 5,
    VERIFY_ERROR_GAME_OVERLOAD = 6,
  };
  // Reasons of the server's logout notice (LogoutNtf.Reason).
  enum LogoutReason : std::int32_t {
    LOGOUT_ACTIVE = 0,
    LOGOUT_KICKOUT = 1,
    LOGOUT_REPLACE = 2,
    LOGOUT_CLOSE = 3,
    LOGOUT_UNKNOWN = 4,
  };

  // The manager registered as "LoginManager", or null before the start-up.
  static LoginManager* Instance();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

  // ---- handler slots (scripts set their own function; steps add listeners) ----
  // After both verifications of a login succeeded.
  ActionSlot LoginSuccessHandler;
  // Kept for the scripts; the client never invokes it.
  ActionSlot GameReadyHandler;
  // The login server's verdict (OnLoginVerifyRep).
  BoolSlot LoginVerifiedHandler;
  // The game server's verdict on the token (OnGameVerifyRep).
  BoolSlot GameVerifiedHandler;

  // ---- account and verification state ----
  // None until set. The password is kept in memory only: never logged or stored.
  const std::optional<std::string>& Account() const { return account_; }
  void SetAccount(std::optional<std::string> v) { account_ = std::move(v); }
  const std::optional<std::string>& Password() const { return password_; }
  void SetPassword(std::optional<std::string> v) { password_ = std::move(v); }
  // The account id of the stored token; none while no token is stored.
  std::optional<std::uint64_t> Accid() const;
  const std::shared_ptr<Packet::Token>& token() const { return token_; }

  // Scripts read and write both; the reply handlers write errorcode_verify.
  // Each login and re-verification starts at VERIFY_ERROR_NONE.
  ErrorCodeConnect errorcode_connect = ErrorCodeConnect::CONNECT_ERROR_NONE;
  ErrorCodeVerify errorcode_verify = ErrorCodeVerify::VERIFY_ERROR_NONE;

  // ---- operations (the scripts' names) ----
  // Opens the login screen while "Scenes_Login" is loaded (preparing the
  // game manager first); makes sure the waiting overlay exists.
  void ShowLoginPanel();
  // Closes the login screen, if one is open.
  void CloseLogin();
  // Sends LoginReq (id 3) with the account, password and zone.
  void LoginVerifyReq();
  // Sends TokenLoginReq (id 5) with the stored token.
  void GameVerifyReq(bool isFirst);
  // Sends the logout request, stops the session's steps, disconnects and
  // returns to the launcher.
  void Logout();
  // Sends the logout request, stops the steps (a re-login under way among
  // them) and disconnects; stays here.
  void UnLogin();
  // Initialises the local player and starts the full login (none while one runs).
  void Login();
  // Starts the re-verification after a lost connection (none while one
  // runs, nor while a login runs), with all of its attempts.
  void Relogin();
  // The connections a re-login makes, one after each loss, before it gives
  // up to the retry box.
  static constexpr int kReloginAttempts = 3;
  // The wait before an automatic re-login saw the connection lost. When the
  // server has answered since the wait began, the session had come back and
  // the re-login has all its attempts; else the loss belongs to the re-login
  // that armed the wait, which goes on with the attempts it has left.
  void ReloginAfterLoss(bool answeredSinceArmed);
  // Signs out of the platform SDK without waiting and returns to the launcher.
  void JumpToCheckUpdate();
  // Asks, then signs out of the platform SDK.
  void SwitchAccount();
  // Asks, then quits the application.
  void ExitGame();
  // True once the player has left the login scene for the game.
  bool IsInGame() const;
  // Tells the player, then signs out of the platform SDK.
  void ForceLogOut();
  // Asks the platform's web service whether outside payment is offered.
  void CheckIsSupportThirdPay(const std::string& userId);
  // Raises a null-reference error (std::logic_error) to its caller.
  [[noreturn]] void TestClientException();

  // ---- calls of the message handlers ----
  void OnLoginVerifyRep(bool success, std::shared_ptr<Packet::Token> token);
  void OnGameVerifyRep(bool success);
  // The server's logout notice (a LogoutReason; other values act as unknown).
  void OnLogout(std::int32_t reason);
  // The game-ready notice: creates the game-entry step if needed, then Ready.
  void ReadyToEnterGame();
  // A login-queue position: creates the game-entry step if needed, then Queue.
  void QueueToEnterGame(std::int32_t waitnum);

  // ---- the return to the launcher ----
  // At most once until "Scenes_Launcher" has loaded again.
  void ReturnToLauncher();
  bool IsReturning() const { return returningToLauncher_; }

  // ---- inspection (diagnostics, tests) ----
  bool loginScreenOpened() const { return loginScreenOpened_; }
  engine::GameObject* loginPanel() const;
  ProcessGameEnter* gameEnter() const { return gameEnter_.get(); }
  ProcessAutoReloginWait* autoReloginWait() const { return autoReloginWait_.get(); }
  bool LoginRunning() const;
  bool ReloginRunning() const;
  // The in-game mark without the scene test (kept by ShowLoginPanel's panel).
  void SetInGame(bool on) { loginScreenOpened_ = on; }

  // ---- used by the login sequences ----
  void StartGameEnter();
  void StartAutoReloginWait();
  void StopAutoReloginWait();
  void StopGameEnter();
  void ShowVerifyError(ErrorCodeVerify code);
  // The re-login's refusal: the box of the reason, whose OK returns to the
  // launcher.
  void ShowReverifyError(ErrorCodeVerify code);
  void ShowLoginConnectError();
  void ShowReverifyConnectError();
  // The game-entry step's wait ran out: the session is given up and the
  // player may log in again (ignored unless `step` is the current one).
  void OnGameEnterTimedOut(ProcessGameEnter* step);

 private:
  engine::Routine LoginRoutine();
  engine::Routine ReverifyRoutine();
  engine::Routine ResetToLauncherRoutine();
  void OnLoginPanelCreated(engine::GameObject* panel);
  // The panel manager opened no login screen (its template did not load).
  void OnLoginPanelFailed(const char* panel);
  // Closes a login screen panel as its view closes itself.
  static void CloseLoginPanel(engine::GameObject* panel);
  void OnSceneLoaded(const std::string& name);
  void OnThirdPayCheckFinished(const std::string& body);
  ProcessGameEnter& EnsureGameEnter();

  std::optional<std::string> account_;
  std::optional<std::string> password_;
  std::shared_ptr<Packet::Token> token_;
  std::shared_ptr<ProcessAutoReloginWait> autoReloginWait_;
  std::shared_ptr<ProcessGameEnter> gameEnter_;
  engine::Ref<engine::GameObject> loginPanel_;
  bool loginScreenOpened_ = false;
  bool returningToLauncher_ = false;
  engine::RoutineHandle loginRoutine_;
  engine::RoutineHandle reverifyRoutine_;
  int reloginAttemptsLeft_ = kReloginAttempts;
  // The re-login's retry box is on screen (until one of its buttons).
  bool reloginRetryBoxShown_ = false;
  int sceneListener_ = 0;
  // Counts the returns to the launcher: an answer that belongs to an earlier
  // session (the payment check) is dropped.
  int session_ = 0;
  // Counts the sessions given up (UnLogin, the return to the launcher): a
  // login whose success handler ended its session goes no further.
  int sessionsEnded_ = 0;
  // Counts the payment checks: only the latest one's answer is taken.
  int thirdPayChecks_ = 0;
};

}  // namespace login

namespace login {
// Registers "Scenes_Login": a scene holding one object, "LoginScene", with
// the login scene's controller.
void RegisterLoginScene();
}  // namespace login
