#include "sdk/sdk_manager.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

#include "config/client_config.h"
#include "config/debug_config.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/native_messages.h"
#include "sdk/platform/native_sdk_stand_in.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "login/login_manager.h"
#include "state/lua_player.h"
#include "state/player.h"
#include "state/server_time.h"
#include "util/http.h"
#include "util/strings.h"

namespace sdk {

using engine::Debug;
using AttrName = VaskSDKMgr::AttrName;

namespace {

std::mutex& Lock() {
  static std::mutex m;
  return m;
}
std::unique_ptr<SDKManager>& Slot() {
  static std::unique_ptr<SDKManager> s;
  return s;
}

std::int64_t Value(std::uint32_t key) { return state::Player::Self().GetValues().GetValue(key); }

std::string GuildName() {
  state::LuaPlayer* lua = state::Player::Self().GetLua();
  state::LuaGuild* guild = lua ? lua->GetMyGuild() : nullptr;
  return guild ? guild->Name().value_or("") : std::string();
}

SDKManager::RoleAttribute OfPlayer(std::int64_t level) {
  state::Player& p = state::Player::Self();
  SDKManager::RoleAttribute r;
  r.roleId = p.Id;
  r.roleLevel = level;
  r.roleName = p.NickName.value_or(std::string());
  return r;
}

// Why the pay callback address cannot go with a payment; empty when it can.
// Only its scheme is named: the address may carry the channel's secrets.
std::string CallbackRefusal(const std::string& url) {
  if (url.empty()) return "no pay callback address is set (\"PayCallbackUrl\" of ClientConfig.json)";
  const auto parts = util::SplitUrl(url);
  if (!parts) return "the pay callback address is no address";
  if (parts->scheme != "https") return "the pay callback address is not https (its scheme is " + parts->scheme + ")";
  return {};
}

// The text of a request's member; std::out_of_range when it is missing.
std::string Member(const VaskBaseData::Map& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end()) throw std::out_of_range(std::string("the pay request has no \"") + key + "\"");
  return VaskBaseData::TextOf(*it);
}

// A price text: kept as written when it is a finite number of zero or
// more, so that no digit of the amount is lost; std::invalid_argument
// otherwise (a price below zero would have the SDK charge a negative amount).
std::string PriceText(const std::string& text) {
  const std::string_view t = util::Trim(text);
  const std::string s(t);
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  if (s.empty() || end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(v) ||
      s.find_first_of("xXnN") != std::string::npos)
    throw std::invalid_argument("'" + s + "' is not a price");
  if (std::signbit(v)) throw std::invalid_argument("'" + s + "' is below zero");
  return s;
}

}  // namespace

const std::string& SDKManager::ChannelName() {
  static const std::string kName = "Tolv";
  return kName;
}

std::string_view SDKManager::DataTypeOf(UploadType type) {
  switch (type) {
    case UploadType::CreateRole: return VaskSDKMgr::CREATE_ROLE;
    case UploadType::EnterGame: return VaskSDKMgr::ENTER_GAME;
    case UploadType::RoleLevelUp: return VaskSDKMgr::ROLE_LEVEL_UP;
    case UploadType::ExitGame: return VaskSDKMgr::EXIT_GAME;
    case UploadType::CompleteTutorial: return VaskSDKMgr::COMPLETE_TUTORIAL;
    case UploadType::PaySuccess: return VaskSDKMgr::PAY_SUCCESS;
    case UploadType::ChangeLanguage: return VaskSDKMgr::CHANGE_LANGUAGE;
  }
  return VaskSDKMgr::ENTER_GAME;
}

std::string SDKManager::RoleAttribute::ToString() const {
  return "roleId:" + std::to_string(roleId) + "roleLevel:" + std::to_string(roleLevel) + "roleName:" + roleName +
         "roleCT:" + roleCT + "roleLUT:" + roleLUT;
}

namespace {
// The record as its log lines show it: the role's name is the server's text
// of any length (a line break, megabytes), so it is written on one line and
// by its first bytes, as the base info's own line shows it.
std::string Logged(const SDKManager::RoleAttribute& role) {
  const SDKManager::RoleAttribute shown{role.roleId, role.roleLevel, util::LoggedName(role.roleName), role.roleCT,
                                        role.roleLUT};
  return shown.ToString();
}
}  // namespace

SDKManager& SDKManager::Instance() {
  std::lock_guard<std::mutex> l(Lock());
  if (!Slot()) {
    NativeSdkStandIn::Install();
    engine::NativeMessages::Install();
    const std::string name(VaskSDKMgr::SDK_RECEIVER);
    engine::GameObject* go = engine::GameObject::Find(name);
    if (!go) {
      go = engine::GameObject::Create(name);
      engine::Object::DontDestroyOnLoad(go);
    }
    if (!go->GetComponent<SDKEventController>()) go->AddComponent<SDKEventController>();
    Slot() = std::make_unique<SDKManager>();
  }
  return *Slot();
}

const std::string& SDKManager::userId() const {
  static const std::string kNone;
  return user_ ? user_->userId : kNone;
}
const std::string& SDKManager::userName() const {
  static const std::string kNone;
  return user_ ? user_->userName : kNone;
}
const std::string& SDKManager::userToken() const {
  static const std::string kNone;
  return user_ ? user_->userToken : kNone;
}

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

void SDKManager::InitSDK() { VaskSDKMgr::Inst().Init(); }

void SDKManager::Initialize() {
  hasCallSDKLogin = false;
  loginSDKCBInfo.reset();
  isLogoutSucc = false;
  isSwitchAcc = false;
  isShouldRelogin = false;
  hasReceiveRelogin = false;
  onSuccess_ = {};
  logoutDoNotNeedRep = false;
  hasCallInitialize = true;
  initializeCalled_ = true;
}

void SDKManager::InitializeAfterSignOut() {
  Callback waiting = std::move(onSuccess_);
  Initialize();
  onSuccess_ = std::move(waiting);
}

void SDKManager::Login(std::function<void()> onSuccess, engine::Object* owner) {
  Debug::Log("Login--->");
  hasReceiveRelogin = false;
  isShouldRelogin = false;
  if (onSuccess) onSuccess_ = Keep(std::move(onSuccess), owner);
  // The native side may not be reachable (its activity not up yet) or may
  // refuse the call: no answer will come, so the sign-in is over, failed,
  // and the caller (a screen that hid its sign-in button) hears it now.
  try {
    if (isInitSucc) {
      isInitRetry = false;
      VaskSDKMgr::Inst().Login();
      return;
    }
    isInitRetry = true;
    InitSDK();
  } catch (const std::exception& e) {
    isInitRetry = false;
    Debug::LogError(std::string("[SDK] the sign-in could not be asked for: ") + e.what());
    InvokeLoginFailCallback();
  }
}

void SDKManager::SetLoginFailedListener(std::function<void()> onFailed, engine::Object* owner) {
  onFailed_ = Keep(std::move(onFailed), owner);
}

void SDKManager::InvokeLoginFailCallback() {
  Callback cb = std::move(onFailed_);
  onFailed_ = {};
  if (!Run(cb)) Debug::Log("[SDK] the sign-in's failure came after its owner is gone: dropped");
}

void SDKManager::RunLoginCallback() {
  Callback cb = std::move(onSuccess_);
  onSuccess_ = {};
  if (!Run(cb)) Debug::Log("[SDK] the sign-in's success came after its owner is gone: dropped");
}

void SDKManager::Logout() {
  isLogoutSucc = false;
  logoutDoNotNeedRep = false;
  // Asked to take the player out (a forced sign-out's OK, an account
  // switch, a refused role entry), mostly from a box's button. A native side
  // that cannot take the call (its activity not up, its sign-out failing)
  // will send no answer: the game follows the sign-out as though the
  // platform had told it, and the error ends here, not in the button.
  try {
    VaskSDKMgr::Inst().Logout();
  } catch (const std::exception& e) {
    Debug::LogError(std::string("[SDK] the sign-out could not be asked for: ") + e.what() +
                    "; the game signs the player out by itself");
    isLogoutSucc = true;
  }
}

void SDKManager::LogoutDoNotNeedRep() {
  logoutDoNotNeedRep = true;
  // The client's own sign-out, on its way back to the update check, which
  // goes on whatever the platform says. A native side that cannot take the
  // call (its activity not up, its sign-out failing) will send no answer:
  // the next sign-out it tells is its own.
  try {
    VaskSDKMgr::Inst().Logout();
  } catch (const std::exception& e) {
    logoutDoNotNeedRep = false;
    Debug::LogError(std::string("[SDK] the sign-out could not be asked for: ") + e.what());
  }
}

void SDKManager::ExitGame(const std::function<void()>& exitGame) {
  Debug::Log("ExitGame--->");
  if (exitGame) exitGame();
}

void SDKManager::OnSDKLoginGame(const std::string& userId, const std::string& userName, const std::string& userToken) {
  user_ = UserAttribute{userId, userName, userToken};
  hasCallSDKLogin = false;
  hasReceiveRelogin = false;
  isShouldRelogin = false;
  loginSDKCBInfo.reset();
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
  RoleAttribute r;
  r.roleId = roleId;
  r.roleLevel = 1;
  r.roleName = nickname;
  r.roleCT = std::to_string(createTime);
  role_ = r;
  Upload(UploadType::CreateRole, *role_, "");
  Debug::Log("OnRoleCreate-->" + Logged(*role_));
}

void SDKManager::OnRoleLogin() {
  if (!role_) {
    Debug::LogWarning("OnRoleLogin--> refused: no role record (no base-info message or role creation came first)");
    return;
  }
  RoleAttribute r = OfPlayer(Value(kLevelValueId));
  r.roleCT = role_->roleCT;
  role_ = r;
  Upload(UploadType::EnterGame, *role_, "");
  Debug::Log("OnRoleLogin-->" + Logged(*role_));
}

void SDKManager::OnValueChanged(std::uint32_t key, std::int64_t delta, std::int32_t /*source*/) {
  if (key != kLevelValueId || delta <= 0) return;
  const std::int64_t level = Value(kLevelValueId);
  if (level <= delta) return;  // the level rose from 0: the role's first level is no level rise
  RoleAttribute r = OfPlayer(level);
  if (role_) r.roleCT = role_->roleCT;
  r.roleLUT = std::to_string(state::ServerTime::GetCurTime() / 1000);
  role_ = r;
  Upload(UploadType::RoleLevelUp, *role_, "");
}

void SDKManager::OnPlyerLogin(std::uint64_t createTime) {
  if (!role_) role_ = RoleAttribute{};
  role_->roleCT = std::to_string(createTime);
  Debug::Log("OnPlyerLogin-->" + Logged(*role_));
}

void SDKManager::Upload(UploadType type, const RoleAttribute& /*role*/, const std::string& billNo) {
  const RoleAttribute role = role_.value_or(RoleAttribute{});
  VaskBaseData d;
  if (type == UploadType::PaySuccess) d.SetData(AttrName::BILL_NUMBER, billNo);
  d.SetData(AttrName::DATA_TYPE, std::string(DataTypeOf(type)));
  d.SetData(AttrName::USER_ID, userId());
  d.SetData(AttrName::USER_NAME, userName());
  d.SetData(AttrName::SESSION_ID, userToken());
  d.SetData(AttrName::SERVER_ID, std::to_string(config::Client::Zone()));
  d.SetData(AttrName::SERVER_NAME, config::Client::ZoneName());
  d.SetData(AttrName::ROLE_ID, std::to_string(role.roleId));
  d.SetData(AttrName::ROLE_NAME, role.roleName);
  d.SetData(AttrName::ROLE_LEVEL, std::to_string(role.roleLevel));
  d.SetData(AttrName::ROLE_LEVELUP_TIME, role.roleLUT);
  d.SetData(AttrName::ROLE_CREATE_TIME, role.roleCT);
  d.SetData(AttrName::ROLE_POWER, std::to_string(Value(kPowerValueId)));
  d.SetData(AttrName::VIP_LEVEL, std::to_string(Value(kVipValueId)));
  d.SetData(AttrName::PARTY_NAME, GuildName());
  d.SetData(AttrName::SAVED_BALANCE, std::to_string(Value(kBalanceValueId)));
  // A report rides on the game's own work (a values sync, a role's entry):
  // one the native side cannot take is the SDK's loss, logged and dropped,
  // never an error of the message that caused it.
  try {
    VaskSDKMgr::Inst().UploadGameInfo(d);
  } catch (const std::exception& e) {
    Debug::LogError("[SDK] the report of data type " + std::string(DataTypeOf(type)) +
                    " did not reach the SDK: " + e.what());
  }
}

void SDKManager::OnTutorialComplete() {
  if (!role_) return;
  Upload(UploadType::CompleteTutorial, *role_, "");
}

void SDKManager::OnPaySuccess(const std::string& billNo) {
  if (!role_) return;
  Upload(UploadType::PaySuccess, *role_, billNo);
}

std::string SDKManager::PayCallbackUrl(Build build) {
  if (build == Build::Development) {
    const std::string debug = config::DebugConfig::Instance().GetPayCallbackUrl();
    if (!debug.empty()) return debug;
  }
  return config::Client::PayCallbackUrl();
}

void SDKManager::PayItemAs(Build build, const std::string& json, lua::LuaFunction fn) {
  const VaskBaseData::Map map = VaskBaseData::Parse(json);
  if (map.is_null()) {
    Debug::LogError("Json.Deserialize出错，得到null，请检查配置格式！！");
    return;
  }
  if (!map.is_object()) throw std::invalid_argument("the pay request is not a JSON object");
  const std::string payType = Member(map, "pay_type");
  const RoleAttribute role = role_.value_or(RoleAttribute{});
  VaskBaseData d;
  d.SetData(AttrName::PAY_TYPE, payType);
  d.SetData(AttrName::SERVER_ID, std::to_string(config::Client::Zone()));
  d.SetData(AttrName::SERVER_NAME, config::Client::ZoneName());
  d.SetData(AttrName::USER_ID, userId());
  d.SetData(AttrName::ROLE_ID, std::to_string(role.roleId));
  d.SetData(AttrName::ROLE_NAME, role.roleName);
  d.SetData(AttrName::ROLE_LEVEL, std::to_string(role.roleLevel));
  d.SetData(AttrName::SAVED_BALANCE, std::to_string(Value(kBalanceValueId)));
  std::string bill;
  if (payType != VaskSDKMgr::EXTRA && payType != VaskSDKMgr::EXTRA2) {
    d.SetData(AttrName::ITEM_ID, Member(map, "id"));
    d.SetData(AttrName::ITEM_LOCAL_ID, Member(map, "item_local_id"));
    const config::DebugConfig& debug = config::DebugConfig::Instance();
    std::string price;
    try {
      price = build == Build::Development && debug.PayDebugFlag() ? PriceText(debug.GetPayDebugValue())
                                                                  : PriceText(Member(map, "amount"));
    } catch (const std::exception& e) {
      Debug::LogError(std::string("商品价格获取失败，无法支付：") + e.what());
      return;
    }
    d.SetData(AttrName::REAL_PRICE, price);
    d.SetData(AttrName::ITEM_DESC, Member(map, "desc"));
    d.SetData(AttrName::RATIO, Member(map, "ratio"));
    // The item type: a 32-bit integer, 0 for anything else (a text past 32
    // bits would otherwise wrap round to a small type).
    std::int32_t type = 0;
    {
      const std::string t = Member(map, "type");
      char* end = nullptr;
      errno = 0;
      const long long v = std::strtoll(t.c_str(), &end, 10);
      if (!t.empty() && end == t.c_str() + t.size() && errno != ERANGE && v >= INT32_MIN && v <= INT32_MAX)
        type = static_cast<std::int32_t>(v);
    }
    const std::string count = Member(map, "count");
    const std::string countText = type == 1 ? count : std::string("1");
    d.SetData(AttrName::ITEM_COUNT, countText);
    d.SetData(AttrName::COIN_NUM, count);
    const std::string name = Member(map, "name");
    d.SetData(AttrName::ITEM_NAME, type == 1 ? countText + name : name);
    d.SetData(AttrName::VIP_LEVEL, std::to_string(Value(kVipValueId)));
    bill = Member(map, "cp_order");
    if (util::Trim(bill).empty()) {
      // Paid, it could be credited to no order of the game; and its results,
      // which carry no bill number, belong to the open reduced request.
      Debug::LogError("[SDK] the pay request of item " + Member(map, "id") +
                      " is refused: it names no order (\"cp_order\" is empty)");
      return;
    }
    const std::string callback = PayCallbackUrl(build);
    if (const std::string why = CallbackRefusal(callback); !why.empty()) {
      Debug::LogError("[SDK] the pay request of bill " + bill + " is refused: " + why);
      return;
    }
    d.SetData(AttrName::BILL_NUMBER, bill);
    d.SetData(AttrName::CP_CALLBACK_URL, callback);
    d.SetData(AttrName::GIFT_ID, std::string());
  }
  // Kept only once the request is sound: a refused one changes no callback.
  ForgetStalePayRequests();
  // The platform is asked first: a request it could not be asked for (its
  // activity not readable, its call failing) fails to the caller and is no
  // open request, so it neither pushes out one that waits for its result
  // nor takes the results of an earlier request of its bill.
  VaskSDKMgr::Inst().PayItem(d);
  const double now = engine::Clock::Get().Monotonic();
  auto same = std::find_if(openPays_.begin(), openPays_.end(), [&](const OpenPay& p) { return p.bill == bill; });
  if (same != openPays_.end()) {
    // A second request of one bill number: its results go to the newer callback.
    openPays_.erase(same);
  } else if (openPays_.size() >= kMaxOpenPayRequests) {
    Debug::LogWarning("[SDK] the pay request of bill " + openPays_.front().bill +
                      " had no result among the last requests: it is forgotten");
    openPays_.erase(openPays_.begin());
  }
  openPays_.push_back(OpenPay{bill, std::move(fn), now});
}

void SDKManager::ForgetStalePayRequests() {
  const double now = engine::Clock::Get().Monotonic();
  std::erase_if(openPays_, [&](const OpenPay& p) {
    if (now - p.since < kPayRequestLifetimeSeconds) return false;
    Debug::LogWarning("[SDK] the pay request of bill " + p.bill + " had no result in time: it is forgotten");
    return true;
  });
}

void SDKManager::OnPayResult(std::int32_t code, const std::string& billNumber) {
  ForgetStalePayRequests();
  auto it = std::find_if(openPays_.begin(), openPays_.end(),
                         [&](const OpenPay& p) { return p.bill == billNumber; });
  if (it == openPays_.end()) {
    Debug::LogWarning("[SDK] a pay result (" + std::to_string(code) + ") for bill " +
                      (billNumber.empty() ? std::string("(none)") : billNumber) +
                      " that no open request holds (unknown, or answered already): dropped");
    return;
  }
  lua::LuaFunction fn = it->fn;
  if (code == VaskSDKMgr::ResultCode::PAY_PAYING) {
    it->since = engine::Clock::Get().Monotonic();
  } else {
    openPays_.erase(it);
  }
  const int result = code == VaskSDKMgr::ResultCode::SUCCESS      ? 0
                     : code == VaskSDKMgr::ResultCode::PAY_CANCEL ? 2
                                                                  : 1;
  if (fn.IsAlive()) fn.Invoke<void>(result);
}

void SDKManager::ResetForTests() {
  {
    std::lock_guard<std::mutex> l(Lock());
    Slot().reset();
  }
  engine::NativeMessages::ResetForTests();
  NativeSdkStandIn::ResetForTests();
  VaskSDKMgr::ResetForTests();
  isInitSucc = false;
  isInitRetry = false;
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
  platformConfig = VaskBaseData();
}

namespace {
// The SDK session and the stand-in native side.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "sdk::SDKManager", engine::reset_rank::kWorld, [] { SDKManager::ResetForTests(); }};
}  // namespace

}  // namespace sdk
