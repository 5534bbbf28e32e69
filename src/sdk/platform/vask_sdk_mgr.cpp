#include "sdk/platform/vask_sdk_mgr.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "sdk/sdk_manager.h"
#include "util/strings.h"

namespace sdk {
namespace {
NativeObject* g_activity = nullptr;

// The native SDK's texts are its own beyond the keys the game reads: one may
// carry an account's session or token, its password, an order's signature
// or a key or secret of the application. A name that holds one of these
// words, whatever its case and with or without separators ("app_key",
// "appKey", "API-KEY"), is taken for such a key.
bool NamesASecret(std::string_view name) {
  std::string folded;
  folded.reserve(name.size());
  for (unsigned char c : name)
    if (c != '_' && c != '-' && c != '.' && c != ' ') folded.push_back(static_cast<char>(std::tolower(c)));
  for (std::string_view word : {"session", "token", "password", "passwd", "pwd", "secret", "sign", "appkey",
                                "apikey", "privatekey", "accesskey"})
    if (folded.find(word) != std::string::npos) return true;
  return false;
}

// The initialisation's "extra_params" is the outside payment's address: its
// query may carry a key or a token of the application.
bool NamesAnAddress(std::string_view name) { return name == VaskSDKMgr::AttrName::EXTRA_PARAMS; }

// Whether a callback's text may carry a secret: it names one somewhere, or
// an address whose query may hold one, or it holds an escape ("\u0074oken"),
// which may name one its raw bytes do not show.
bool MayCarryASecret(std::string_view text) {
  return NamesASecret(text) || text.find(VaskSDKMgr::AttrName::EXTRA_PARAMS) != std::string_view::npos ||
         text.find("\\u") != std::string_view::npos;
}

// The address with each value of its query written "***" ("?app=***&***"
// of "?app=a1&k1"): where it leads still reads. A fragment stays.
std::string MaskedQuery(const std::string& address) {
  const std::size_t fragment = std::min(address.find('#'), address.size());
  const std::size_t query = address.find('?');
  if (query == std::string::npos || query > fragment) return address;
  std::string out = address.substr(0, query + 1);
  std::size_t at = query + 1;
  while (true) {
    const std::size_t end = std::min(address.find('&', at), fragment);
    const std::string_view field(address.data() + at, end - at);
    const std::size_t eq = field.find('=');
    if (eq != std::string_view::npos) out.append(field.substr(0, eq + 1)).append("***");
    else if (!field.empty()) out += "***";
    if (end == fragment) break;
    out += '&';
    at = end + 1;
  }
  return out.append(address, fragment, std::string::npos);
}

// The text of fields ("key=value&token=t1") with the value of each field
// whose name names a secret written "***" ("key=value&token=***"); the
// other fields, and a text of no fields, stay as they are.
std::string MaskedFields(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (true) {
    const std::size_t end = std::min(text.find('&', at), text.size());
    const std::string_view field = text.substr(at, end - at);
    const std::size_t eq = field.find('=');
    if (eq != std::string_view::npos && NamesASecret(field.substr(0, eq))) out.append(field.substr(0, eq + 1)).append("***");
    else out.append(field);
    if (end == text.size()) break;
    out += '&';
    at = end + 1;
  }
  return out;
}

// A web address (http or https, in any case): its query and its fragment
// may carry a key or a token.
bool IsWebAddress(std::string_view text) {
  const std::string scheme = util::ToLowerAscii(text.substr(0, 8));
  return scheme.starts_with("http://") || scheme.starts_with("https://");
}

// The address with each value of its query written "***", and in its
// fragment ("#access_token=...") the value of each field that names a secret.
std::string MaskedAddress(const std::string& address) {
  std::string out = MaskedQuery(address);
  const std::size_t fragment = out.find('#');
  if (fragment == std::string::npos) return out;
  return out.substr(0, fragment + 1) + MaskedFields(std::string_view(out).substr(fragment + 1));
}

void HideSecrets(VaskBaseData::Map& v) {
  if (v.is_object()) {
    for (auto& [key, value] : v.items()) {
      if (NamesASecret(key)) value = "***";
      else if (NamesAnAddress(key) && value.is_string()) value = MaskedAddress(value.get<std::string>());
      else HideSecrets(value);
    }
  } else if (v.is_array()) {
    for (auto& e : v) HideSecrets(e);
  } else if (v.is_string()) {
    // A member's text may be an address, under whatever name, with a key or
    // a token in its query; a text of fields with one under a field's name;
    // or a text of JSON of its own ("data":"{\"token\":...}"), whose secrets
    // are hidden the same (it stays a text).
    const std::string& text = v.get_ref<const std::string&>();
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return;
    if (text[first] != '{' && text[first] != '[') {
      if (IsWebAddress(std::string_view(text).substr(first))) v = MaskedAddress(text);
      else if (MayCarryASecret(text)) v = MaskedFields(text);
      return;
    }
    if (!MayCarryASecret(text)) return;
    VaskBaseData::Map inner;
    try {
      inner = VaskBaseData::Parse(text);
    } catch (const std::exception&) {
      return;
    }
    if (!inner.is_object() && !inner.is_array()) return;
    HideSecrets(inner);
    v = inner.dump(-1, ' ', false, VaskBaseData::Map::error_handler_t::replace);
  }
}

// A sign-in's record names the account it signed in: its user id and its
// session are there and not white space alone.
bool NamesAnAccount(const VaskBaseData& data) {
  return !util::Trim(data.GetData(VaskSDKMgr::AttrName::USER_ID)).empty() &&
         !util::Trim(data.GetData(VaskSDKMgr::AttrName::SESSION_ID)).empty();
}

// A callback's text as its log line writes it: on one line and by its
// first kLoggedEventTextMaxBytes bytes (util::OneLineText), but for the
// value of every key that names a secret ("session_id", "token", "sign",
// ...), which is written "***", and the query of the initialisation's
// address, whose values are; a text that names one and does not read is
// left out. The platform's texts are its own: a line break in one would
// write a line that reads as another entry, and one may be megabytes long.
std::string LoggedText(const std::string& text) {
  constexpr std::size_t kMax = VaskSDKMgr::kLoggedEventTextMaxBytes;
  if (!MayCarryASecret(text)) return util::OneLineText(text, kMax);
  try {
    VaskBaseData::Map map = VaskBaseData::Parse(text);
    HideSecrets(map);
    // The JSON writer escapes every control character: the text is on one
    // line already, and only its length is bounded here.
    return util::CutText(map.dump(-1, ' ', false, VaskBaseData::Map::error_handler_t::replace), kMax);
  } catch (const std::exception&) {
    return "(unreadable; it may carry a secret)";
  }
}
}  // namespace

VaskSDKMgr& VaskSDKMgr::Inst() {
  static VaskSDKMgr inst;
  return inst;
}

void VaskSDKMgr::ResetForTests() { g_activity = nullptr; }

std::optional<std::string> VaskSDKMgr::Call(std::string_view method, const NativeArgs& args) {
  // A failed read of the activity is not kept: the next call asks again.
  if (!g_activity) g_activity = &NativeBridge::GetStatic(kPlayerClass, "currentActivity");
  return g_activity->Call(method, args);
}

void VaskSDKMgr::Init() { Call("InitSDK"); }
void VaskSDKMgr::Login() { Call("Login"); }
void VaskSDKMgr::Logout() { Call("Logout"); }
void VaskSDKMgr::SwitchAccount() { Call("SwitchAccount"); }
void VaskSDKMgr::ExitGame() { Call("ExitGame"); }
void VaskSDKMgr::PayItem(const VaskBaseData& data) { Call("PayItem", {data.DataToString()}); }
void VaskSDKMgr::UploadGameInfo(const VaskBaseData& data) { Call("SubmitGameData", {data.DataToString()}); }
std::string VaskSDKMgr::GetChannel() { return Call("GetChannel").value_or(""); }
std::string VaskSDKMgr::GetSdkVersion() { return Call("GetVersion").value_or(""); }
void VaskSDKMgr::GetVipInfo(const std::string& text) { Call("CallAnyFunction", {std::string("GetVipInfo"), text}); }
void VaskSDKMgr::OnExitGame() { Call("OnExitGame", {std::string()}); }
void VaskSDKMgr::ShowToolBar(bool show) { Call("ShowToolBar", {show}); }

void VaskSDKMgr::LogEvents(const std::string& eventId, const std::string& data) {
  if (eventId != std::to_string(PURCHASE_EVENT_ID)) return;
  VaskBaseData record;
  record.SetData(AttrName::DATA_TYPE, std::string(GAME_PURCHASE));
  const VaskBaseData::Map map = VaskBaseData::Parse(data);
  if (map.is_null()) {
    engine::Debug::LogError("Json.Deserialize出错，得到null，请检查配置格式！！");
    return;
  }
  if (!map.is_object()) throw std::invalid_argument("the purchase event's data is not a JSON object");
  if (!map.contains("price")) return;
  record.SetData(AttrName::REAL_PRICE, VaskBaseData::TextOf(map.at("price")));
  record.SetData(AttrName::ITEM_NAME, VaskBaseData::TextOf(map.at("item_name")));
  record.SetData(AttrName::BILL_NUMBER, VaskBaseData::TextOf(map.at("game_order_id")));
  if (map.contains("pay_type")) record.SetData(AttrName::PAY_TYPE, VaskBaseData::TextOf(map.at("pay_type")));
  UploadGameInfo(record);
}

void VaskSDKMgr::LogEventsByDataType(const std::string& code) {
  VaskBaseData record;
  record.SetData(AttrName::DATA_TYPE, code);
  UploadGameInfo(record);
}

const char* VaskSDKMgr::EventName(VaskEventType type) {
  switch (type) {
    case VaskEventType::Init: return "Init";
    case VaskEventType::Login: return "Login";
    case VaskEventType::Logout: return "Logout";
    case VaskEventType::Relogin: return "Relogin";
    case VaskEventType::VipInfo: return "VipInfo";
    case VaskEventType::ExitGame: return "ExitGame";
    case VaskEventType::Pay: return "Pay";
  }
  return nullptr;
}

std::optional<VaskSDKMgr::VaskEventType> VaskSDKMgr::EventOfMethod(std::string_view method) {
  if (method == "NotifyInitFinish") return VaskEventType::Init;
  if (method == "NotifyLogin") return VaskEventType::Login;
  if (method == "NotifyLogout") return VaskEventType::Logout;
  if (method == "NotifyRelogin") return VaskEventType::Relogin;
  if (method == "NotifyVipInfo") return VaskEventType::VipInfo;
  if (method == "NotifyExitGame") return VaskEventType::ExitGame;
  if (method == "NotifyPayResult") return VaskEventType::Pay;
  return std::nullopt;
}

std::string VaskSDKMgr::BuildLoginInfo(const VaskBaseData& data) {
  VaskBaseData::Map info = VaskBaseData::Map::object();
  info["id"] = data.GetData(AttrName::USER_ID);
  info["token"] = data.GetData(AttrName::SESSION_ID);
  info["data"] = GetChannel();
  info["version"] = GetSdkVersion();
  return info.dump(-1, ' ', false, VaskBaseData::Map::error_handler_t::replace);
}

void VaskSDKMgr::OnVaskSDKEvent(VaskEventType type, const std::string& text) {
  const char* name = EventName(type);
  std::string line = "OnVaskSDKEvent--->eventType:";
  line += name ? name : std::to_string(static_cast<std::int32_t>(type));
  line += "eventStr:";
  if (type != VaskEventType::Login) line += LoggedText(text);
  engine::Debug::Log(line);

  VaskBaseData data;
  std::int32_t code = 0;
  try {
    data.StringToData(text);
    code = data.GetInt(AttrName::RESULT_CODE);
  } catch (const std::exception&) {
    // The native side has answered, though not so that it reads: a sign-in
    // waiting on this answer is over, failed, or it would wait for good
    // with its sign-in button hidden. The error goes on to the receiver.
    if (type == VaskEventType::Login) {
      SDKManager::Instance().InvokeLoginFailCallback();
    } else if (type == VaskEventType::Init && SDKManager::isInitRetry) {
      SDKManager::isInitRetry = false;
      SDKManager::Instance().InvokeLoginFailCallback();
    }
    throw;
  }
  if (!name) return;
  const bool success = code == ResultCode::SUCCESS;
  SDKManager& m = SDKManager::Instance();
  switch (type) {
    case VaskEventType::Init:
      SDKManager::isInitSucc = success;
      for (std::string_view key : {AttrName::APP_ID, AttrName::CHANNEL_ID, AttrName::EXTRA_PARAMS})
        SDKManager::platformConfig.SetData(key, data.GetData(key));
      if (SDKManager::isInitRetry) {
        SDKManager::isInitRetry = false;
        if (success) m.Login(nullptr);
        else m.InvokeLoginFailCallback();
      }
      break;
    case VaskEventType::Login:
      if (success && !NamesAnAccount(data)) {
        // Entering with it would log in as nobody: the sign-in it answers
        // failed, and the player may sign in again.
        engine::Debug::LogError(
            "[SDK] a sign-in that names no account (an empty user_id or session_id) is taken as failed");
        m.InvokeLoginFailCallback();
        break;
      }
      if (success) {
        SDKManager::loginSDKCBInfo = BuildLoginInfo(data);
        m.RunLoginCallback();
      } else {
        m.InvokeLoginFailCallback();
      }
      break;
    case VaskEventType::Logout:
      SDKManager::loginSDKCBInfo.reset();
      if (SDKManager::logoutDoNotNeedRep) {
        // The client's own sign-out, asked on a return to the update check:
        // its answer may come after the next login screen asked for a
        // sign-in, which still waits for its answer.
        m.InitializeAfterSignOut();
        break;
      }
      SDKManager::isLogoutSucc = success;
      break;
    case VaskEventType::Relogin:
      SDKManager::isSwitchAcc = success;
      SDKManager::hasReceiveRelogin = true;
      break;
    case VaskEventType::VipInfo:
    case VaskEventType::ExitGame: break;
    case VaskEventType::Pay:
      m.OnPayResult(code, data.GetData(AttrName::BILL_NUMBER));
      break;
  }
}

void SDKEventController::NotifyInitFinish(const std::string& t) { VaskSDKMgr::Inst().OnVaskSDKEvent(VaskSDKMgr::VaskEventType::Init, t); }
void SDKEventController::NotifyLogin(const std::string& t) { VaskSDKMgr::Inst().OnVaskSDKEvent(VaskSDKMgr::VaskEventType::Login, t); }
void SDKEventController::NotifyLogout(const std::string& t) { VaskSDKMgr::Inst().OnVaskSDKEvent(VaskSDKMgr::VaskEventType::Logout, t); }
void SDKEventController::NotifyRelogin(const std::string& t) { VaskSDKMgr::Inst().OnVaskSDKEvent(VaskSDKMgr::VaskEventType::Relogin, t); }
void SDKEventController::NotifyVipInfo(const std::string& t) { VaskSDKMgr::Inst().OnVaskSDKEvent(VaskSDKMgr::VaskEventType::VipInfo, t); }
void SDKEventController::NotifyExitGame(const std::string& t) { VaskSDKMgr::Inst().OnVaskSDKEvent(VaskSDKMgr::VaskEventType::ExitGame, t); }
void SDKEventController::NotifyPayResult(const std::string& t) { VaskSDKMgr::Inst().OnVaskSDKEvent(VaskSDKMgr::VaskEventType::Pay, t); }

bool SDKEventController::ReceiveMessage(std::string_view method, const engine::MessageArgument& argument) {
  const std::string_view* message = engine::MessageText(argument);
  const std::optional<VaskSDKMgr::VaskEventType> type = VaskSDKMgr::EventOfMethod(method);
  if (!type || !message) return false;
  const std::string text(*message);
  // A callback that does not decode is the native side's fault: it is
  // reported here and not applied (a sign-in waiting on it has been told it
  // failed).
  try {
    VaskSDKMgr::Inst().OnVaskSDKEvent(*type, text);
  } catch (const std::exception& e) {
    // A sign-in's text carries the session token, and another may carry a
    // secret; the error may quote it. Else the error quotes what it could
    // not read, on one line and within the bound of the event's own line.
    const std::string why = *type == VaskSDKMgr::VaskEventType::Login || MayCarryASecret(text)
                                ? std::string("unreadable")
                                : util::OneLineText(e.what(), VaskSDKMgr::kLoggedEventTextMaxBytes);
    engine::Debug::LogError(std::string("[SDK] ") + std::string(method) + " was not applied: " + why);
  }
  return true;
}

namespace {
[[maybe_unused]] const engine::ResetRegistration kReset{"sdk::VaskSDKMgr", engine::reset_rank::kWorld,
                                                        [] { VaskSDKMgr::ResetForTests(); }};
}  // namespace

}  // namespace sdk
