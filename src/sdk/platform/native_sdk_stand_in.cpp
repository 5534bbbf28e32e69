#include "sdk/platform/native_sdk_stand_in.h"

#include <map>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/application.h"
#include "engine/core/native_messages.h"
#include "engine/core/resets.h"
#include "sdk/platform/vask_sdk_mgr.h"

namespace sdk {
namespace {

std::vector<std::string>& Activity() {
  static std::vector<std::string> v;
  return v;
}
std::map<std::string, std::size_t, std::less<>>& Counts() {
  static std::map<std::string, std::size_t, std::less<>> m;
  return m;
}
std::vector<std::string>& Push() {
  static std::vector<std::string> v;
  return v;
}

std::string Line(std::string_view method, const NativeArgs& args) {
  std::string line(method);
  for (const NativeArg& a : args) line += " " + NativeArgText(a);
  return line;
}

std::string Json(int code) { return nlohmann::ordered_json{{"result_code", code}}.dump(); }

// The package information of the running application.
class PackageInfo : public NativeObject {
 public:
  std::optional<std::string> Call(std::string_view method, const NativeArgs&) override {
    throw std::runtime_error("no method " + std::string(method) + " on the package information");
  }
  std::int32_t GetIntField(std::string_view field) override {
    if (field == "versionCode") return engine::Application::versionCode();
    return NativeObject::GetIntField(field);
  }
};

// The game's activity, which also stands for its application context and
// package manager.
class ActivityStandIn : public NativeObject {
 public:
  std::optional<std::string> Call(std::string_view method, const NativeArgs& args) override {
    Activity().push_back(Line(method, args));
    if (auto it = Counts().find(method); it != Counts().end()) ++it->second;
    else Counts().emplace(std::string(method), 1);
    if (method == "InitSDK") {
      if (NativeSdkStandIn::AutoAnswer) NativeSdkStandIn::SendInit(NativeSdkStandIn::AutoInitSucceeds);
      return std::nullopt;
    }
    if (method == "Login") {
      if (NativeSdkStandIn::AutoAnswer && NativeSdkStandIn::AutoLoginInfo)
        NativeSdkStandIn::SendLoginSuccess(*NativeSdkStandIn::AutoLoginInfo);
      return std::nullopt;
    }
    if (method == "Logout") {
      if (NativeSdkStandIn::AutoAnswer && NativeSdkStandIn::AutoAnswerLogout) NativeSdkStandIn::SendLogout(true);
      return std::nullopt;
    }
    if (method == "GetChannel" || method == "GetVersion") return std::string();
    if (method == "getPackageName") return engine::Application::identifier();
    static constexpr std::string_view kVoid[] = {"SwitchAccount", "ExitGame",    "PayItem",    "SubmitGameData",
                                                 "CallAnyFunction", "OnExitGame", "ShowToolBar"};
    for (std::string_view m : kVoid)
      if (m == method) return std::nullopt;
    throw std::runtime_error("the activity has no method " + std::string(method));
  }
};

class PushBridgeStandIn : public NativeObject {
 public:
  std::optional<std::string> Call(std::string_view method, const NativeArgs& args) override {
    static constexpr std::string_view kMethods[] = {"VaskPushSetup", "ShowNotifyDelay", "ShowNotifyWhenRepeat",
                                                    "CancelNotify",  "TogglePushSets",  "ToggleOnBootUpAuto"};
    for (std::string_view m : kMethods) {
      if (m == method) {
        Push().push_back(Line(method, args));
        return std::nullopt;
      }
    }
    throw std::runtime_error("the push bridge has no method " + std::string(method));
  }
};

ActivityStandIn g_activity;
PushBridgeStandIn g_push;
PackageInfo g_package;

}  // namespace


void NativeSdkStandIn::Install() {
  if (NativeBridge::HasProvider()) return;
  NativeBridge::SetProvider([](std::string_view cls, std::string_view field) -> NativeObject* {
    if (cls == VaskSDKMgr::kPlayerClass && field == "currentActivity") return ActivityReady ? &g_activity : nullptr;
    if (cls == kPushBridgeClass && field == "instance_push") return &g_push;
    if (cls == "android.content.pm.PackageInfo" && field == "currentPackage") return ActivityReady ? &g_package : nullptr;
    return nullptr;
  });
}

const std::vector<std::string>& NativeSdkStandIn::ActivityCalls() { return Activity(); }
const std::vector<std::string>& NativeSdkStandIn::PushCalls() { return Push(); }
void NativeSdkStandIn::ClearCalls() {
  Activity().clear();
  Push().clear();
}

std::string NativeSdkStandIn::LastSent(std::string_view method) {
  const std::string prefix = std::string(method) + " ";
  for (auto it = Activity().rbegin(); it != Activity().rend(); ++it)
    if (it->rfind(prefix, 0) == 0) return it->substr(prefix.size());
  return {};
}

std::size_t NativeSdkStandIn::CallCount(std::string_view method) {
  auto it = Counts().find(method);
  return it == Counts().end() ? 0 : it->second;
}

void NativeSdkStandIn::Send(std::string method, std::string json) {
  engine::NativeMessages::Send(std::string(VaskSDKMgr::SDK_RECEIVER), std::move(method), std::move(json));
}

void NativeSdkStandIn::SendInit(bool ok) {
  Send("NotifyInitFinish", nlohmann::ordered_json{{"result_code", ok ? 100 : 101},
                                                  {"app_id", ""},
                                                  {"channel_id", ""},
                                                  {"extra_params", ""}}
                               .dump());
}
void NativeSdkStandIn::SendLoginSuccess(const std::string& ticket) {
  Send("NotifyLogin",
       nlohmann::ordered_json{{"result_code", 100}, {"user_id", ticket}, {"session_id", ticket}}.dump());
}
void NativeSdkStandIn::SendLoginFailure() { Send("NotifyLogin", Json(202)); }
void NativeSdkStandIn::SendLogout(bool ok) { Send("NotifyLogout", Json(ok ? 100 : -100)); }
void NativeSdkStandIn::SendRelogin(bool ok) { Send("NotifyRelogin", Json(ok ? 100 : 301)); }
void NativeSdkStandIn::SendPayResult(int code, const std::string& billNumber) {
  nlohmann::ordered_json j{{"result_code", code}};
  if (!billNumber.empty()) j["bill_number"] = billNumber;
  Send("NotifyPayResult", j.dump());
}

void NativeSdkStandIn::ResetForTests() {
  ClearCalls();
  Counts().clear();
  AutoAnswer = true;
  AutoInitSucceeds = true;
  AutoAnswerLogout = true;
  AutoLoginInfo.reset();
  ActivityReady = true;
}

namespace {
[[maybe_unused]] const engine::ResetRegistration kReset{"sdk::NativeSdkStandIn", engine::reset_rank::kWorld,
                                                        [] { NativeSdkStandIn::ResetForTests(); }};
}  // namespace

}  // namespace sdk
