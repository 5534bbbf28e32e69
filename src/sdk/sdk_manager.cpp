#include "sdk/sdk_manager.h"

#include <charconv>
#include <memory>
#include <mutex>
#include <utility>

#include "config/debug_config.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "login/login_manager.h"
#include "state/player.h"
#include "state/server_time.h"

namespace sdk {

using engine::Debug;

namespace {

std::mutex& Lock() {
  static std::mutex m;
  return m;
}
std::unique_ptr<SDKManager>& Slot() {
  static std::unique_ptr<SDKManager> s;
  return s;
}

// One answer of the platform, waiting for the main thread.
struct Event {
  enum class Kind { Init, LoginSuccess, LoginFailure, Logout, SwitchAccount } kind;
  bool ok = false;
  std::optional<std::string> info;
};
struct Queue {
  std::mutex lock;
  std::vector<Event> pending;
  std::vector<Event> delivering;  // swapped with pending, so a frame allocates nothing
};
Queue& Events() {
  static Queue q;
  return q;
}
void Post(Event e) {
  Queue& q = Events();
  std::lock_guard<std::mutex> l(q.lock);
  q.pending.push_back(std::move(e));
}


// The hidden object that receives the platform's events: it hands them to
// the manager once per frame, on the main thread.
class SDKReceiver : public engine::Behaviour {
 public:
  void Update() override {
    if (SDKManager::PendingEvents() == 0) return;
    SDKManager::Instance().DeliverPosted();
  }
};

const char* UploadName(SDKManager::UploadType t) {
  switch (t) {
    case SDKManager::UploadType::CreateRole: return "CreateRole";
    case SDKManager::UploadType::EnterGame: return "EnterGame";
    case SDKManager::UploadType::RoleLevelUp: return "RoleLevelUp";
    case SDKManager::UploadType::ExitGame: return "ExitGame";
    case SDKManager::UploadType::CompleteTutorial: return "CompleteTutorial";
    case SDKManager::UploadType::PaySuccess: return "PaySuccess";
    case SDKManager::UploadType::ChangeLanguage: return "ChangeLanguage";
  }
  return "?";
}

std::string Masked(const std::string& secret) { return secret.empty() ? std::string() : std::string("***"); }

}  // namespace

std::string VaskSDKMgr::VaskBaseData::GetData(std::string_view key) const {
  auto it = data_.find(key);
  return it == data_.end() ? std::string() : it->second;
}

void VaskSDKMgr::VaskBaseData::SetData(std::string_view key, std::string value) {
  data_.insert_or_assign(std::string(key), std::move(value));
}

std::int32_t SDKManager::ChannelId() {
  const std::string text = platformConfig.GetData(VaskSDKMgr::AttrName::CHANNEL_ID);
  std::int32_t v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && p == text.data() + text.size() ? v : 0;
}

std::string SDKManager::RoleAttribute::ToString() const {
  return "roleId:" + std::to_string(roleId) + "roleLevel:" + std::to_string(roleLevel) + "roleName:" + roleName +
         "roleCT:" + roleCT + "roleLUT:" + roleLUT;
}

SDKManager& SDKManager::Instance() {
  std::lock_guard<std::mutex> l(Lock());
  if (!Slot()) {
    Slot() = std::make_unique<SDKManager>();
    engine::GameObject* go = engine::GameObject::Find("SDKManager");
    if (!go) {
      go = engine::GameObject::Create("SDKManager");
      engine::Object::DontDestroyOnLoad(go);
    }
    if (!go->GetComponent<SDKReceiver>()) go->AddComponent<SDKReceiver>();
  }
  return *Slot();
}

void SDKManager::Record(std::string call) { calls_.push_back(std::move(call)); }

SDKManager::Callback SDKManager::Keep(std::function<void()> fn, engine::Object* owner) {
  Callback cb;
  cb.fn = std::move(fn);
  cb.owned = owner != nullptr;
  cb.owner = engine::Ref<engine::Object>(owner);
  return cb;
}

bool SDKManager::Run(const Callback& cb) {
  if (!cb.fn) return true;
  if (cb.owned && !cb.owner) return false;
  cb.fn();
  return true;
}

void SDKManager::Initialize() {
  Record("Initialize");
  loginSDKCBInfo.reset();
  onSuccess_ = {};
  hasCallSDKLogin = false;
  hasReceiveRelogin = false;
  isShouldRelogin = false;
  isLogoutSucc = false;
  isSwitchAcc = false;
  logoutDoNotNeedRep = false;
  hasCallInitialize = true;
  initializeCalled_ = true;
}

void SDKManager::Login(std::function<void()> onSuccess, engine::Object* owner) {
  Record("Login");
  Debug::Log("Login--->");
  hasReceiveRelogin = false;
  isShouldRelogin = false;
  if (onSuccess) onSuccess_ = Keep(std::move(onSuccess), owner);
  if (initOk_) {
    PlatformSignIn();
    return;
  }
  signInAfterInit_ = true;
  if (!initPending_) PlatformInit();
}

void SDKManager::SetLoginFailedListener(std::function<void()> onFailed, engine::Object* owner) {
  Record("SetLoginFailedListener");
  onFailed_ = Keep(std::move(onFailed), owner);
}

void SDKManager::Logout() {
  Record("Logout");
  isLogoutSucc = false;
  logoutDoNotNeedRep = false;
  PlatformSignOut();
}

void SDKManager::LogoutDoNotNeedRep() {
  Record("LogoutDoNotNeedRep");
  logoutDoNotNeedRep = true;
  PlatformSignOut();
}

void SDKManager::ExitGame(const std::function<void()>& exitGame) {
  Record("ExitGame");
  Debug::Log("ExitGame--->");
  if (exitGame) exitGame();
}

void SDKManager::OnSDKLoginGame(const std::string& userId, const std::string& userName, const std::string& userToken) {
  Record("OnSDKLoginGame " + userId + " " + userName + " " + Masked(userToken));
  userId_ = userId;
  userName_ = userName;
  userToken_ = userToken;
  const config::DebugConfig& debug = config::DebugConfig::Instance();
  login::LoginManager* login = login::LoginManager::Instance();
  if (debug.IsThirdPayOpen() && login) {
    login->CheckIsSupportThirdPay(userId);
  } else {
    SupportThirdPay = false;
  }
  SupportWebActivity = debug.IsWebActivityOpen();
}

void SDKManager::OnRoleCreate(std::uint64_t roleId, const std::string& nickname, std::uint64_t createTime) {
  Record("OnRoleCreate " + std::to_string(roleId) + " " + nickname + " " + std::to_string(createTime));
  RoleAttribute r;
  r.roleId = roleId;
  r.roleLevel = 1;
  r.roleName = nickname;
  r.roleCT = std::to_string(createTime);
  role_ = r;
  Upload(UploadType::CreateRole, *role_, "");
  Debug::Log("OnRoleCreate-->" + role_->ToString());
}

namespace {
// A role record of the player record as it stands.
SDKManager::RoleAttribute OfPlayer(std::int64_t level) {
  state::Player& p = state::Player::Self();
  SDKManager::RoleAttribute r;
  r.roleId = p.Id;
  r.roleLevel = level;
  r.roleName = p.NickName.value_or(std::string());
  return r;
}
}  // namespace

void SDKManager::OnRoleLogin() {
  Record("OnRoleLogin");
  RoleAttribute r = OfPlayer(state::Player::Self().GetValues().GetValue(kLevelValueId));
  if (role_) r.roleCT = role_->roleCT;
  role_ = r;
  Upload(UploadType::EnterGame, *role_, "");
  Debug::Log("OnRoleLogin-->" + role_->ToString());
}

void SDKManager::OnValueChanged(std::uint32_t key, std::int64_t delta, std::int32_t /*source*/) {
  if (key != kLevelValueId || delta <= 0) return;
  const std::int64_t level = state::Player::Self().GetValues().GetValue(kLevelValueId);
  if (level <= delta) return;  // the level rose from 0: the role's first level is no level-up
  Record("OnValueChanged " + std::to_string(key) + " " + std::to_string(delta));
  RoleAttribute r = OfPlayer(level);
  if (role_) r.roleCT = role_->roleCT;
  r.roleLUT = std::to_string(state::ServerTime::GetCurTime() / 1000);
  role_ = r;
  Upload(UploadType::RoleLevelUp, *role_, "");
}

void SDKManager::OnPlyerLogin(std::uint64_t createTime) {
  Record("OnPlyerLogin " + std::to_string(createTime));
  if (!role_) role_ = RoleAttribute{};
  role_->roleCT = std::to_string(createTime);
  Debug::Log("OnPlyerLogin-->" + role_->ToString());
}

void SDKManager::Upload(UploadType type, const RoleAttribute& role, const std::string& billNo) {
  // The stand-in platform keeps the event as its record.
  std::string call = std::string("Upload ") + UploadName(type) + " " + role.ToString();
  if (type == UploadType::PaySuccess) call += " bill:" + billNo;
  Record(std::move(call));
}

void SDKManager::OnTutorialComplete() {
  if (!initializeCalled_) return;
  Upload(UploadType::CompleteTutorial, role_.value_or(RoleAttribute{}), "");
}

// ---- the stand-in platform ----

void SDKManager::PlatformInit() {
  Record("platform.init");
  initPending_ = true;
  PostInitResult(AutoInitSucceeds);
}

void SDKManager::PlatformSignIn() {
  Record("platform.login");
  if (AutoLoginInfo) PostLoginSuccess(*AutoLoginInfo);
}

void SDKManager::PlatformSignOut() {
  Record("platform.logout");
  if (AutoAnswerLogout) PostLogout();
}

void SDKManager::PostInitResult(bool ok) { Post(Event{Event::Kind::Init, ok, std::nullopt}); }
void SDKManager::PostLoginSuccess(std::string info) { Post(Event{Event::Kind::LoginSuccess, true, std::move(info)}); }
void SDKManager::PostLoginFailure() { Post(Event{Event::Kind::LoginFailure, false, std::nullopt}); }
void SDKManager::PostLogout() { Post(Event{Event::Kind::Logout, true, std::nullopt}); }
void SDKManager::PostSwitchAccount(std::optional<std::string> info) {
  Post(Event{Event::Kind::SwitchAccount, true, std::move(info)});
}

std::size_t SDKManager::PendingEvents() {
  Queue& q = Events();
  std::lock_guard<std::mutex> l(q.lock);
  return q.pending.size();
}

void SDKManager::DeliverPosted() {
  Queue& q = Events();
  {
    std::lock_guard<std::mutex> l(q.lock);
    if (q.pending.empty()) return;
    q.delivering.swap(q.pending);
  }
  // Answers posted while these run wait for the next frame.
  for (Event& e : q.delivering) {
    switch (e.kind) {
      case Event::Kind::Init: OnInitResult(e.ok); break;
      case Event::Kind::LoginSuccess: OnLoginSuccess(std::move(*e.info)); break;
      case Event::Kind::LoginFailure: OnLoginFailure(); break;
      case Event::Kind::Logout: OnLogoutReported(); break;
      case Event::Kind::SwitchAccount: OnSwitchAccount(std::move(e.info)); break;
    }
  }
  q.delivering.clear();
}

void SDKManager::OnInitResult(bool ok) {
  initPending_ = false;
  initOk_ = ok;
  const bool signIn = signInAfterInit_;
  signInAfterInit_ = false;
  if (!signIn) return;
  if (ok) {
    PlatformSignIn();
  } else {
    Debug::Log("SDK init failed");
    OnLoginFailure();
  }
}

void SDKManager::OnLoginSuccess(std::string info) {
  loginSDKCBInfo = std::move(info);
  Callback cb = std::move(onSuccess_);
  onSuccess_ = {};
  if (!Run(cb)) Record("dropped.success");
}

void SDKManager::OnLoginFailure() {
  Callback cb = std::move(onFailed_);
  onFailed_ = {};
  if (!Run(cb)) Record("dropped.failure");
}

void SDKManager::OnLogoutReported() {
  loginSDKCBInfo.reset();
  // The client's own sign-out is already being followed: the game manager
  // must not log out a second time.
  if (logoutDoNotNeedRep) return;
  isLogoutSucc = true;
}

void SDKManager::OnSwitchAccount(std::optional<std::string> info) {
  hasReceiveRelogin = true;
  isSwitchAcc = true;
  if (info) loginSDKCBInfo = std::move(info);
}

void SDKManager::ResetForTests() {
  {
    std::lock_guard<std::mutex> l(Lock());
    Slot().reset();
  }
  {
    Queue& q = Events();
    std::lock_guard<std::mutex> l(q.lock);
    q.pending.clear();
    q.delivering.clear();
  }
  isLogoutSucc = false;
  isSwitchAcc = false;
  logoutDoNotNeedRep = false;
  SupportThirdPay = false;
  SupportWebActivity = false;
  loginSDKCBInfo.reset();
  hasReceiveRelogin = false;
  isShouldRelogin = false;
  hasCallSDKLogin = false;
  hasCallInitialize = false;
  platformConfig.Clear();
  AutoInitSucceeds = true;
  AutoAnswerLogout = true;
  AutoLoginInfo.reset();
}

namespace {
// The SDK session and the stand-in platform.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "sdk::SDKManager", engine::reset_rank::kWorld, [] { SDKManager::ResetForTests(); }};
}  // namespace

}  // namespace sdk
