#include "login/login_manager.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "assets/download_manager.h"
#include "assets/resource_manager.h"
#include "config/client_config.h"
#include "config/json_reader.h"
#include "config/language_service.h"
#include "config/utility_help.h"
#include "config/value.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/names.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/input/input.h"
#include "engine/resources/prefs.h"
#include "engine/objects/scene.h"
#include "launch/config/notice_manager.h"
#include "launch/config/server_list_config.h"
#include "launch/launch_manager.h"
#include "launch/logo/ui_logo_panel.h"
#include "launch/resource_update_module.h"
#include "login/login_clock.h"
#include "login/login_scene_ctrl.h"
#include "login/panel_views.h"
#include "login/process_auto_relogin_wait.h"
#include "login/process_data_retrans.h"
#include "login/process_game_enter.h"
#include "login/process_game_reverify.h"
#include "login/process_game_verify.h"
#include "login/process_login_verify.h"
#include "login/role_controller.h"
#include "login/step_subscriptions.h"
#include "login/upper_layers.h"
#include "net/net.h"
#include "script/panel_manager.h"
#include "util/http.h"
#include "ui/root/messagebox/hint_box.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"
#include "ui/root/overlays/ui_waiting_panel_manager.h"

namespace login {

using engine::Debug;

namespace {
constexpr const char* kLoadingScene = "Loading";
constexpr const char* kLastServerKey = "LastServer";
constexpr int kThirdPayOffered = 100000;

// HINT texts of the flow's boxes.
constexpr int kHintLoginRefused = 1;
constexpr int kHintGameVerify = 9;
constexpr int kHintConnect = 10;
constexpr int kHintReplaced = 11;
constexpr int kHintSwitchAccount = 12;
constexpr int kHintExit = 13;
constexpr int kHintKicked = 15;
constexpr int kHintServerClosed = 32;
constexpr int kHintFailed = 38;
constexpr int kHintOverload = 40;
constexpr int kHintForceLogout = 45;

core::GameManager* FindGameManager() {
  return core::AppFacade::Instance().FindManager<core::GameManager>(core::ManagerName::Game);
}

std::string Hint(int id) {
  return config::LanguageService::Instance().GetFromFileWithParam(config::TextType::HINT, id, {});
}

void CloseShownBox() {
  if (ui::UI_MessageBox_Manager::Exists()) ui::UI_MessageBox_Manager::GetInst()->CloseUI();
}

// Every button first closes the shown box, then does its own work.
std::function<void()> AfterClose(std::function<void()> then) {
  return [then = std::move(then)] {
    CloseShownBox();
    if (then) then();
  };
}

void OkBox(int hint, std::function<void()> onOk) { ui::ShowHintBox(hint, std::move(onOk)); }

void OkCancelBox(int hint, std::function<void()> onOk, std::function<void()> onCancel) {
  ui::UI_MessageBox_Manager::GetInst()->ShowMessageBox_OKCancel("", Hint(hint), AfterClose(std::move(onOk)),
                                                                AfterClose(std::move(onCancel)), nullptr, nullptr,
                                                                true, "", "", true, true, true);
}

// Runs `fn` on the manager if it still exists when a button is pressed.
std::function<void()> OnManager(LoginManager* m, void (LoginManager::*fn)()) {
  engine::Ref<LoginManager> self(m);
  return [self, fn] {
    if (self) (self.get()->*fn)();
  };
}

ui::UI_Waiting_Panel_Manager& Waiting() { return ui::UI_Waiting_Panel_Manager::GetInstance(); }

bool LoginSceneLoaded() { return engine::SceneManager::GetSceneByName(launch::kLoginScene).isLoaded(); }

// Whether the payment check may be posted to `address`: https only, to a
// host of the ThirdPayHosts setting. The address comes from the platform's
// data, so anything else would hand the player's ids to whoever set it;
// `why` names the scheme and host only (the query may carry ids or tickets).
bool ThirdPayAddressAllowed(const std::string& address, std::string& why) {
  const std::optional<util::UrlParts> parts = util::SplitUrl(address);
  if (!parts) {
    why = "it is no absolute address";
    return false;
  }
  const std::string shown = parts->scheme + "://" + parts->host;
  if (parts->scheme != "https") {
    why = shown + " is not https";
    return false;
  }
  const auto& hosts = config::Client::ThirdPayHosts();
  if (std::find(hosts.begin(), hosts.end(), parts->host) == hosts.end()) {
    why = "the host of " + shown + " is not in ThirdPayHosts";
    return false;
  }
  return true;
}
}  // namespace

LoginManager* LoginManager::Instance() {
  return core::AppFacade::Instance().FindManager<LoginManager>(core::ManagerName::LoginManager);
}

void LoginManager::Awake() {
  engine::Ref<LoginManager> self(this);
  sceneListener_ = engine::SceneManager::AddSceneLoaded([self](engine::Scene scene, engine::LoadSceneMode) {
    if (self) self->OnSceneLoaded(scene.name());
  });
}

void LoginManager::Start() { engine::Object::DontDestroyOnLoad(gameObject()); }

void LoginManager::Update() {
  if (!engine::Input::GetKeyDown(engine::KeyCode::Escape)) return;
  if (!loginScreenOpened_ || engine::SceneManager::GetSceneByName(kLoadingScene).isLoaded()) return;
  if (ISdkLayer* sdk = GetUpperLayers().sdk) {
    sdk->ExitGame(OnManager(this, &LoginManager::ExitGame));
  } else {
    Debug::Log("ExitGame--->");
    ExitGame();
  }
}

// The login's waits count no time spent in the background.
void LoginManager::OnApplicationPause(bool paused) { NoteApplicationPause(paused); }

void LoginManager::OnDestroy() {
  if (sceneListener_) engine::SceneManager::RemoveSceneLoaded(sceneListener_);
  sceneListener_ = 0;
}

void LoginManager::OnSceneLoaded(const std::string& name) {
  if (name == launch::kLauncherScene) {
    // The guard holds until the launcher is really back, so a second return
    // cannot start a second teardown while the first scene load is pending.
    returningToLauncher_ = false;
  } else if (name == launch::kLoginScene) {
    // Without a resource update (an offline start) nothing else opens the
    // login screen; the update screen opens it once it is done.
    if (!launch::ResourceUpdateModule::GetInst()) ShowLoginPanel();
  }
}

std::optional<std::uint64_t> LoginManager::Accid() const {
  if (!token_) return std::nullopt;
  return token_->accid();
}

engine::GameObject* LoginManager::loginPanel() const { return loginPanel_.get(); }

bool LoginManager::LoginRunning() const { return loginRoutine_.running(); }
bool LoginManager::ReloginRunning() const { return reverifyRoutine_.running(); }

// ---- screens -------------------------------------------------------------

void LoginManager::ShowLoginPanel() {
  if (LoginSceneLoaded()) {
    core::AppFacade::Instance().AddManager<core::GameManager>(core::ManagerName::Game)->Init();
    // A screen still open (the login scene loaded again) stays the screen.
    if (loginPanel_) {
      (void)Waiting();
      return;
    }
    const char* panel = launch::ResourceUpdateModule::IsIOSSPMode ? kReviewLoginPanel : kLoginPanel;
    engine::Ref<LoginManager> self(this);
    const int session = session_;
    script::PanelManager::CreatePanel(
        panel,
        [self, session](engine::GameObject* created) {
          if (!self) return;
          if (self->session_ != session) {
            // The way back to the launcher began while the screen loaded:
            // it is no login screen of the launcher's, nor does it put the
            // player back in the game there.
            CloseLoginPanel(created);
            return;
          }
          self->OnLoginPanelCreated(created);
        },
        false,
        [self, session, panel] {
          // A second request that found the screen of the first open is no failure.
          if (!self || self->session_ != session || self->loginPanel_) return;
          self->OnLoginPanelFailed(panel);
        },
        // A panel that carries no login screen would stand in the screen's
        // place for good: it is no screen.
        script::PanelManager::NeedsView<ILoginPanelView>("login screen"));
  }
  (void)Waiting();
}

void LoginManager::OnLoginPanelFailed(const char* panel) {
  // Nothing else would come: the player is told in the launcher's words for
  // a file that failed, and the OK asks for the screen again.
  engine::Ref<LoginManager> self(this);
  launch::ResourceUpdateModule::ShowLoadFailedBox(panel, [self] {
    if (self) self->ShowLoginPanel();
  }, this);
}

void LoginManager::OnLoginPanelCreated(engine::GameObject* panel) {
  loginPanel_ = panel;
  loginScreenOpened_ = true;
  if (launch::UI_Logo_Panel* logo = launch::UI_Logo_Panel::GetInst()) logo->CloseUI();
}

void LoginManager::CloseLoginPanel(engine::GameObject* panel) {
  if (!engine::Ref<engine::GameObject>(panel)) return;
  if (ILoginPanelView* view = panel->GetComponent<ILoginPanelView>()) {
    view->CloseUI();
  } else {
    script::PanelManager::ClosePanelUI(panel);
  }
}

void LoginManager::CloseLogin() {
  engine::GameObject* panel = loginPanel_.get();
  if (!panel) return;
  CloseLoginPanel(panel);
  loginPanel_ = nullptr;
}

// ---- requests ------------------------------------------------------------

void LoginManager::LoginVerifyReq() {
  Packet::LoginReq req;
  req.set_zone(config::Client::Zone());
  req.set_platform(config::Client::SDKChannel());
  req.set_account(account_.value_or(std::string()));
  req.set_password(password_.value_or(std::string()));
  req.set_sdk_id(config::Client::sdkid());
  const int lastServer = engine::PlayerPrefs::GetInt(kLastServerKey, 0);
  const bool burst =
      launch::ServerListConfig::Instance().GetServerState(lastServer) == launch::ServerListConfig::ServerState::BURST;
  req.set_mode(burst ? Packet::LoginReq::MODE_LOGIN_ONLY : Packet::LoginReq::MODE_LOGIN_REGISTER);
  net::Net::Instance().Send(kLoginReqId, req, false);
}

void LoginManager::GameVerifyReq(bool isFirst) {
  Packet::TokenLoginReq req;
  if (token_) *req.mutable_token() = *token_;
  req.set_isfirst(isFirst);
  net::Net::Instance().Send(kTokenLoginReqId, req, false);
}

// ---- sessions ------------------------------------------------------------

void LoginManager::Login() {
  // On the way back to the launcher the login screen has gone and the
  // scripts' state is being torn down: a session made now would verify the
  // account and enter the game behind the launcher and the login screen it
  // opens, with nobody to hear of it.
  if (returningToLauncher_) {
    Debug::LogWarning("[Login] the client is on its way back to the launcher; the login is ignored");
    return;
  }
  if (loginRoutine_.running()) {
    Debug::LogWarning("[Login] a login is already running; the new request is ignored");
    return;
  }
  // A reply code this attempt does not know must not show the last one's reason.
  errorcode_verify = ErrorCodeVerify::VERIFY_ERROR_NONE;
  // The login closes any session that runs: that session's wait for a loss
  // and its game entry go with it, or they would take this login's
  // connection for theirs.
  StopAutoReloginWait();
  StopGameEnter();
  // So does a re-login of that session under way: it would take this
  // login's verdict for its own, or its time-out would cut this login's
  // connection.
  if (reverifyRoutine_.running()) {
    StopRoutine(reverifyRoutine_);
    Waiting().HideUI(ui::FloatType::NETCONNECTING);
  }
  // And so do its role requests still unanswered: their answers will not
  // come on this login's connection.
  RoleController::Instance().DropRequests();
  if (IStateLayer* state = GetUpperLayers().state) state->InitPlayer();
  loginRoutine_ = StartRoutine(LoginRoutine());
}

void LoginManager::Relogin() {
  // The session left on the way back to the launcher is closed for good: a
  // re-login would verify its token again and bring it back there.
  if (returningToLauncher_) {
    Debug::LogWarning("[Login] the client is on its way back to the launcher; the re-login is ignored");
    return;
  }
  if (reverifyRoutine_.running()) {
    Debug::LogWarning("[Login] a re-verification is already running; the new request is ignored");
    return;
  }
  // A login makes the session anew: there is none to verify again yet, and a
  // second connect on the login's client would fight the login's own for it
  // (the token sent to the login server, or the game server's session
  // verified twice and its roles asked for twice).
  if (loginRoutine_.running()) {
    Debug::LogWarning("[Login] a login is running; the re-login request is ignored");
    return;
  }
  reloginAttemptsLeft_ = kReloginAttempts;
  errorcode_verify = ErrorCodeVerify::VERIFY_ERROR_NONE;
  reverifyRoutine_ = StartRoutine(ReverifyRoutine());
}

void LoginManager::ReloginAfterLoss(bool answeredSinceArmed) {
  if (reverifyRoutine_.running()) {
    Debug::LogWarning("[Login] a re-verification is already running; the new request is ignored");
    return;
  }
  if (answeredSinceArmed) reloginAttemptsLeft_ = kReloginAttempts;
  errorcode_verify = ErrorCodeVerify::VERIFY_ERROR_NONE;
  reverifyRoutine_ = StartRoutine(ReverifyRoutine());
}

engine::Routine LoginManager::LoginRoutine() {
  bool succeeded = false;
  Debug::Log("登录开始");
  Waiting().ShowUI(ui::FloatType::NETCONNECTING);
  auto loginStep = std::make_shared<ProcessLoginVerify>();
  co_await loginStep->Start();
  switch (loginStep->errorcode()) {
    case ProcessLoginVerify::ErrorCode::ERROR_NONE: {
      net::Net::Instance().Close();
      auto gameStep = std::make_shared<ProcessGameVerify>();
      co_await gameStep->Start();
      switch (gameStep->errorcode()) {
        case ProcessGameVerify::ErrorCode::ERROR_NONE:
          succeeded = true;
          break;
        case ProcessGameVerify::ErrorCode::ERROR_VERIFY:
          // A game server that refused the token holds no session of this
          // client: what it sends after its refusal (a logout notice, a
          // game-ready notice) must not be handled on the login screen, nor
          // its connection stay open behind the box.
          net::Net::Instance().Close();
          ShowVerifyError(errorcode_verify);
          Debug::Log("游戏验证失败");
          break;
        default:
          ShowLoginConnectError();
          Debug::Log("游戏验证失败");
          break;
      }
      break;
    }
    case ProcessLoginVerify::ErrorCode::ERROR_VERIFY:
      // A login server that refused the account gave no token and is asked
      // nothing more: what it sends after its refusal (a logout notice) must
      // not be handled on the login screen, nor its connection stay open
      // behind the box.
      net::Net::Instance().Close();
      ShowVerifyError(errorcode_verify);
      Debug::Log("登录验证失败");
      break;
    default:
      ShowLoginConnectError();
      Debug::Log("登录验证失败");
      break;
  }
  Debug::Log("登录结束");
  if (succeeded) {
    net::Net::Instance().StartHeartBeat();
    const int ended = sessionsEnded_;
    LoginSuccessHandler.Invoke();
    // The scripts may answer the success by logging out or going back to
    // the launcher: a wait for a loss would then take that logout's loss for
    // one and log in again, and the game entry would wait for a game that
    // never comes.
    if (sessionsEnded_ == ended) {
      StartAutoReloginWait();
      StartGameEnter();
    }
  }
  Waiting().HideUI(ui::FloatType::NETCONNECTING);
}

engine::Routine LoginManager::ReverifyRoutine() {
  bool succeeded = false;
  Debug::Log("重登开始");
  Waiting().ShowUI(ui::FloatType::NETCONNECTING);
  // From the resend on, until the next wait has subscribed, a loss is this
  // re-login's: the steps have let go of the connection's event by then.
  StepSubscriptions lossWatch;
  bool lostAgain = false;
  for (;;) {
    if (reloginAttemptsLeft_ <= 0) {
      ShowReverifyConnectError();
      Debug::Log("游戏重新验证失败");
      break;
    }
    --reloginAttemptsLeft_;
    auto reverify = std::make_shared<ProcessGameReverify>();
    co_await reverify->Start();
    const ProcessGameReverify::ErrorCode code = reverify->errorcode();
    if (code == ProcessGameReverify::ErrorCode::ERROR_NONE) {
      lostAgain = false;
      lossWatch.OnDisconnect([&lostAgain] { lostAgain = true; });
      auto retrans = std::make_shared<ProcessDataRetrans>();
      co_await retrans->Start();
      // A connection that went down between the verdict and the resend
      // leaves the resend nothing to write on, and its loss is reported by
      // the frame the resend waits: it is a loss at the resend like any.
      if (!lostAgain && !retrans->Success()) {
        Debug::Log("游戏重传失败");
        break;
      }
      if (!lostAgain) {
        succeeded = true;
        break;
      }
      lossWatch.Release();
      Debug::Log("[Login] the connection was lost again at the resend; " + std::to_string(reloginAttemptsLeft_) +
                 " more attempts");
      continue;
    }
    if (code == ProcessGameReverify::ErrorCode::ERROR_VERIFY) {
      // The session is refused and its box leads back to the launcher: the
      // wait for the game goes with it, or its limit would put the
      // connection error over that box.
      StopGameEnter();
      // Nor does the refused session's connection stay open behind the box:
      // what that server sends after its refusal (a logout notice, the
      // game's own messages) must not be handled for a session that is over.
      net::Net::Instance().Close();
      ShowReverifyError(errorcode_verify);
      Debug::Log("游戏重新验证失败");
      break;
    }
    if (reverify->lost() && reloginAttemptsLeft_ > 0) {
      Debug::Log("[Login] the connection was lost again during the re-verification; " +
                 std::to_string(reloginAttemptsLeft_) + " more attempts");
      continue;
    }
    ShowReverifyConnectError();
    Debug::Log("游戏重新验证失败");
    break;
  }
  Waiting().HideUI(ui::FloatType::NETCONNECTING);
  Debug::Log("重登结束");
  if (succeeded) {
    net::Net::Instance().StartHeartBeat();
    StartAutoReloginWait();
  }
}

void LoginManager::StartAutoReloginWait() {
  // One wait at a time: a login made again while a session runs would
  // otherwise leave the earlier wait listening, and a loss would start a
  // second re-verification beside the first.
  StopAutoReloginWait();
  autoReloginWait_ = std::make_shared<ProcessAutoReloginWait>();
  StartRoutine(autoReloginWait_->Start());
}

void LoginManager::StopAutoReloginWait() {
  if (autoReloginWait_) autoReloginWait_->Close();
  autoReloginWait_.reset();
}

ProcessGameEnter& LoginManager::EnsureGameEnter() {
  if (!gameEnter_) gameEnter_ = std::make_shared<ProcessGameEnter>();
  return *gameEnter_;
}

void LoginManager::StartGameEnter() {
  ProcessGameEnter& step = EnsureGameEnter();
  step.Wait();
  StartRoutine(step.Start());
}

void LoginManager::StopGameEnter() {
  if (gameEnter_) gameEnter_->Close();
  gameEnter_.reset();
}

void LoginManager::ReadyToEnterGame() { EnsureGameEnter().Ready(); }

void LoginManager::QueueToEnterGame(std::int32_t waitnum) { EnsureGameEnter().Queue(waitnum); }

void LoginManager::OnGameEnterTimedOut(ProcessGameEnter* step) {
  if (!step || step != gameEnter_.get()) return;
  UnLogin();
  // The session is given up here: a retry box of its re-login would
  // connect it again, and the connection error's box (of the same text)
  // would be dropped behind it.
  if (reloginRetryBoxShown_ && ui::UI_MessageBox_Manager::Exists() &&
      ui::UI_MessageBox_Manager::GetInst()->CurInfo().ContentText == Hint(kHintConnect)) {
    reloginRetryBoxShown_ = false;
    CloseShownBox();
  }
  ShowLoginConnectError();
}

void LoginManager::OnLoginVerifyRep(bool success, std::shared_ptr<Packet::Token> token) {
  token_ = success ? std::move(token) : nullptr;
  LoginVerifiedHandler.Invoke(success);
}

void LoginManager::OnGameVerifyRep(bool success) { GameVerifiedHandler.Invoke(success); }

// ---- boxes ---------------------------------------------------------------

namespace {
// The box text of a refusal's reason.
int VerifyErrorHint(LoginManager::ErrorCodeVerify code) {
  using E = LoginManager::ErrorCodeVerify;
  switch (code) {
    case E::VERIFY_ERROR_LOGIN_PARAM:
    case E::VERIFY_ERROR_LOGIN_PASSWORD:
      return kHintLoginRefused;
    case E::VERIFY_ERROR_GAME_VERIFY:
      return kHintGameVerify;
    case E::VERIFY_ERROR_GAME_OVERLOAD:
      return kHintOverload;
    default:
      // Any code the flow does not know, none included: a general failure.
      return kHintFailed;
  }
}
}  // namespace

void LoginManager::ShowVerifyError(ErrorCodeVerify code) {
  if (code != ErrorCodeVerify::VERIFY_ERROR_GAME_VERIFY) {
    OkBox(VerifyErrorHint(code), nullptr);
    return;
  }
  engine::Ref<LoginManager> self(this);
  OkBox(kHintGameVerify, [self] {
    net::Net::Instance().Disconnect();
    if (self) self->JumpToCheckUpdate();
  });
}

void LoginManager::ShowReverifyError(ErrorCodeVerify code) {
  // In the game, with the session refused, nothing would connect again:
  // every reason's OK leads back to the launcher.
  engine::Ref<LoginManager> self(this);
  OkBox(VerifyErrorHint(code), [self] {
    net::Net::Instance().Disconnect();
    if (self) self->JumpToCheckUpdate();
  });
}

void LoginManager::ShowLoginConnectError() { OkCancelBox(kHintConnect, OnManager(this, &LoginManager::Login), nullptr); }

void LoginManager::ShowReverifyConnectError() {
  engine::Ref<LoginManager> self(this);
  auto then = [self](void (LoginManager::*fn)()) {
    return [self, fn] {
      if (!self) return;
      self->reloginRetryBoxShown_ = false;
      (self.get()->*fn)();
    };
  };
  reloginRetryBoxShown_ = true;
  OkCancelBox(kHintConnect, then(&LoginManager::Relogin), then(&LoginManager::JumpToCheckUpdate));
}

void LoginManager::SwitchAccount() {
  OkCancelBox(
      kHintSwitchAccount,
      [] {
        if (ISdkLayer* sdk = GetUpperLayers().sdk) sdk->Logout();
      },
      nullptr);
}

void LoginManager::ExitGame() {
  OkCancelBox(kHintExit, [] { engine::Application::Quit(0); }, nullptr);
}

void LoginManager::ForceLogOut() {
  OkBox(kHintForceLogout, [] {
    if (ISdkLayer* sdk = GetUpperLayers().sdk) sdk->Logout();
  });
}

// ---- logout and the return to the launcher ----------------------------------

bool LoginManager::IsInGame() const { return loginScreenOpened_ && !LoginSceneLoaded(); }

void LoginManager::Logout() {
  CloseLogin();
  launch::NoticeManager::Instance().CloseNoticeUI();
  UnLogin();
  ReturnToLauncher();
}

void LoginManager::UnLogin() {
  ++sessionsEnded_;
  net::Net::Instance().Send(kLogoutRequestId, Packet::LogoutReq{}, false);
  StopAutoReloginWait();
  StopGameEnter();
  // A re-login under way belongs to the session given up here: it would
  // take the disconnection for one more loss and connect again.
  if (reverifyRoutine_.running()) {
    StopRoutine(reverifyRoutine_);
    Waiting().HideUI(ui::FloatType::NETCONNECTING);
  }
  net::Net::Instance().Disconnect();
  // What the server sent before and is not handled yet (an entry into the
  // game, a role list) belongs to the session given up here, and so do a
  // role list, a role's creation and a role's entry asked for and not
  // answered: the next session starts with nothing kept to send again, and
  // their waits would stay open for good.
  net::Net::Instance().DropReceived();
  RoleController::Instance().DropRequests();
}

void LoginManager::OnLogout(std::int32_t reason) {
  StopAutoReloginWait();
  // The server has ended the session: a re-login under way would take the
  // loss that follows for one of its own and connect again behind the box,
  // and a login under way would show its connection error over the box
  // (whose OK logs in again).
  if (reverifyRoutine_.running()) {
    StopRoutine(reverifyRoutine_);
    Waiting().HideUI(ui::FloatType::NETCONNECTING);
  }
  if (loginRoutine_.running()) {
    StopRoutine(loginRoutine_);
    Waiting().HideUI(ui::FloatType::NETCONNECTING);
  }
  net::Net::Instance().Disconnect();
  // The session has ended here: what the server sent behind the notice (an
  // entry into the game, a game-ready notice) must not be handled while the
  // notice's box waits for the player.
  net::Net::Instance().DropReceived();
  // Nor will the answers of the role requests still open: their waits would
  // keep the network overlay up over the box until its OK.
  RoleController::Instance().DropRequests();
  StopGameEnter();
  int hint = 0;
  switch (reason) {
    case LOGOUT_KICKOUT:
      hint = kHintKicked;
      break;
    case LOGOUT_REPLACE:
      hint = kHintReplaced;
      break;
    case LOGOUT_CLOSE:
      hint = kHintServerClosed;
      break;
    default:
      break;
  }
  if (hint) {
    OkBox(hint, OnManager(this, &LoginManager::JumpToCheckUpdate));
  } else {
    JumpToCheckUpdate();
  }
}

void LoginManager::JumpToCheckUpdate() {
  if (ISdkLayer* sdk = GetUpperLayers().sdk) sdk->LogoutDoNotNeedRep();
  ReturnToLauncher();
}

void LoginManager::ReturnToLauncher() {
  if (returningToLauncher_) return;
  returningToLauncher_ = true;
  ++sessionsEnded_;
  loginScreenOpened_ = false;
  reloginRetryBoxShown_ = false;  // the boxes are all cleared below
  ++session_;
  RoleController::Instance().DropRequests();
  if (ui::UI_Waiting_Panel_Manager::Exists()) Waiting().ClosedUI();
  CloseLogin();
  StopAutoReloginWait();
  StopGameEnter();
  // A login or re-login under way belongs to the session left here: it must
  // not connect from the launcher, nor show its failure box there.
  StopRoutine(loginRoutine_);
  StopRoutine(reverifyRoutine_);
  // The scripts' downloads under way go with the overlay and the boxes they
  // show: none delivers, asks or hides anything in the next session.
  if (auto* downloads =
          core::AppFacade::Instance().GetManager<assets::DownloadManager>(core::ManagerName::DownloadManager))
    downloads->DropRequests();
  net::Net::Instance().Close();
  if (IStateLayer* state = GetUpperLayers().state) state->LogoutPlayer();
  if (assets::ResourceManager* rm = assets::ResourceManager::GetInst()) {
    rm->SetResourceLoadOk(false);
    rm->SetResourceLoading(false);
  }
  StartRoutine(ResetToLauncherRoutine());
  if (ui::UI_MessageBox_Manager::Exists()) ui::UI_MessageBox_Manager::GetInst()->ClearAll();
}

engine::Routine LoginManager::ResetToLauncherRoutine() {
  if (core::GameManager* gm = FindGameManager()) {
    // A bundle load that never ends (a script that asks again, every frame,
    // for what fails to load) would hold the reset in its wait for the
    // loads. Past the limit the reset waits for them no longer but still
    // runs to its end: stopped there, it would leave the session's scripts
    // running and their state open into the next session, which would then
    // never start its own.
    const std::uint64_t start = LoginTick();
    auto overdue = [start, told = false]() mutable {
      if (!TickPassed(LoginTick(), start, kResetLimitMs)) return false;
      if (!told) {
        told = true;
        Debug::LogError("[Login] the game manager's reset did not end within " + std::to_string(kResetLimitMs) +
                        " ms: a bundle load is still under way; the reset goes on without waiting for it, then "
                        "the launcher is loaded");
      }
      return true;
    };
    engine::RoutineHandle reset = StartRoutine(gm->Reset(overdue));
    while (reset.running()) co_await engine::NextFrame{};
  } else {
    Debug::LogWarning("[Login] no game manager to reset on the way to the launcher");
  }
  engine::SceneManager::LoadScene(launch::kLauncherScene);
}

// ---- the outside payment platform ------------------------------------------

void LoginManager::CheckIsSupportThirdPay(const std::string& userId) {
  ISdkLayer* sdk = GetUpperLayers().sdk;
  auto value = [sdk](std::string_view key) { return sdk ? sdk->GetPlatformData(key) : std::string(); };
  config::Value fields = config::Value::object();
  fields["userId"] = userId;
  fields["appId"] = value(SdkAttrName::APP_ID);
  fields["channelId"] = value(SdkAttrName::CHANNEL_ID);
  const std::string address = value(SdkAttrName::EXTRA_PARAMS);
  // This check supersedes any earlier one still waiting for its answer.
  const int check = ++thirdPayChecks_;
  std::string why;
  if (address.empty() || !ThirdPayAddressAllowed(address, why)) {
    // No address: the platform offers no outside payment, nothing to say.
    if (!address.empty()) Debug::LogWarning("[Login] the outside payment check is not sent: " + why);
    if (sdk) sdk->SetSupportThirdPay(false);
    return;
  }
  engine::Ref<LoginManager> self(this);
  const int session = session_;
  const int ended = sessionsEnded_;
  auto post = config::UtilityHelp::PostWWW(address, fields, [self, session, ended, check](
                                                                const config::WebRequest& request) {
    // An answer for a session that has since gone back to the launcher is
    // not this session's.
    if (!self || self->session_ != session) return;
    // Nor is one for a session given up since (the queue left by its
    // button), or one that a later check replaced: it answers for an
    // account that may not be the one logged in now.
    if (self->sessionsEnded_ != ended || self->thirdPayChecks_ != check) {
      Debug::Log("[Login] the outside payment check's answer came for a login given up or checked again since; "
                 "ignored");
      return;
    }
    self->OnThirdPayCheckFinished(request.error ? std::string() : request.text);
  });
  StartRoutine(config::PostRoutine::Run(std::move(post)));
}

void LoginManager::OnThirdPayCheckFinished(const std::string& body) {
  int code = 0;
  try {
    const config::Value answer = config::ParseValue(body);
    if (!answer.is_object()) throw std::runtime_error("the answer is not a JSON object");
    const auto it = answer.find("code");
    if (it == answer.end()) throw std::runtime_error("the answer has no \"code\"");
    // A code is a 32-bit number: one past that range, or a text that holds
    // more than a number, is no code (a cast would wrap such a number onto
    // the offer's).
    std::optional<std::int32_t> number;
    if (it->is_number_integer()) number = config::TryParseInt32(it->dump());
    else if (it->is_string()) number = config::TryParseInt32(it->get<std::string>());
    code = number.value_or(0);
  } catch (const std::exception& e) {
    Debug::LogError(std::string("get tolvtech thirdpay exception:") + e.what());
    code = 0;
  }
  if (ISdkLayer* sdk = GetUpperLayers().sdk) sdk->SetSupportThirdPay(code == kThirdPayOffered);
}

void LoginManager::TestClientException() {
  throw std::logic_error("Object reference not set to an instance of an object");
}

}  // namespace login

namespace login {
void RegisterLoginScene() {
  engine::SceneManager::RegisterScene(launch::kLoginScene, [] {
    // The scene's two object groups (the default set and the review set).
    engine::GameObject* group1 = engine::GameObject::Create("LoginSceneGroup1");
    engine::GameObject* group2 = engine::GameObject::Create("LoginSceneGroup2");
    auto* ctrl = engine::GameObject::Create("LoginScene")->AddComponent<LoginSceneCtrl>();
    ctrl->m_ShowObject = {group1};
    ctrl->m_ShowObject2 = {group2};
    // As the controller does when it wakes, now that its groups are set.
    ctrl->SetSceneObjectShowState(1, false);
    ctrl->SetSceneObjectShowState(2, false);
  });
}
}  // namespace login
