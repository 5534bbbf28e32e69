/*
 * Plays the native side of the SDK inside the process. Install puts a provider into NativeBridge
 * that maps class names to file-level objects; calls on the activity are recorded, counted and,
 * for InitSDK, Login and Logout, answered according to the Auto switches. Answers leave through
 * Send as JSON messages to the SDK receiver, the same path a scenario uses when it plays its own
 * callbacks. The records, counts and switches are shared static state, which ResetForTests puts
 * back to its defaults.
 */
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
// The transparent comparator std::less<> lets find take a string_view without building a
// std::string for the lookup.
std::map<std::string, std::size_t, std::less<>>& Counts() {
  static std::map<std::string, std::size_t, std::less<>> m;
  return m;
}
std::vector<std::string>& Push() {
  static std::vector<std::string> v;
  return v;
}

// Appends the line, dropping the oldest beyond the kept number.
void Keep(std::vector<std::string>& record, std::string line) {
  // With 64 lines kept, the 65th call first removes the line at the front, so the size never
  // passes kKeptCalls. Erasing shifts the rest, so indexes and iterators into the record do not
  // survive a further call.
  if (record.size() >= NativeSdkStandIn::kKeptCalls) record.erase(record.begin());
  record.push_back(std::move(line));
}

// A call without arguments gives the bare name with no trailing space: "Login", but "ShowToolBar
// true". LastSent relies on that one space after the name.
std::string Line(std::string_view method, const NativeArgs& args) {
  std::string line(method);
  for (const NativeArg& a : args) line += " " + NativeArgText(a);
  return line;
}

// For example, 202 becomes {"result_code":202}.
std::string Json(int code) { return nlohmann::ordered_json{{"result_code", code}}.dump(); }

// The package information of the running application.
class PackageInfo : public NativeObject {
 public:
  std::int32_t GetIntField(std::string_view field) override {
    if (field == "versionCode") return engine::Application::versionCode();
    return NativeObject::GetIntField(field);
  }
};

// The application's package manager: it describes the running package.
class PackageManagerStandIn : public NativeObject {
 public:
  // Defined further down because it returns g_package, which is declared after this class.
  NativeObject& CallObject(std::string_view method, const NativeArgs& args) override;
};

// The package manager's class, for its flags.
class PackageManagerClass : public NativeObject {
 public:
  static constexpr std::int32_t kGetActivities = 1;
  std::int32_t GetIntField(std::string_view field) override {
    if (field == "GET_ACTIVITIES") return kGetActivities;
    return NativeObject::GetIntField(field);
  }
};

// The bridge hands out plain pointers and references to these objects, so they are globals that
// last for the whole run.
PackageInfo g_package;
PackageManagerStandIn g_packageManager;
PackageManagerClass g_packageManagerClass;

NativeObject& PackageManagerStandIn::CallObject(std::string_view method, const NativeArgs& args) {
  if (method != "getPackageInfo") return NativeObject::CallObject(method, args);
  // The size is checked before any element is read; a wrong count leaves name null, and the test
  // below then stops before args[1]. The flags must be a 32-bit integer: an int64_t or a bool is
  // refused, while the value itself is not looked at.
  const auto* name = args.size() == 2 ? std::get_if<std::string>(&args[0]) : nullptr;
  if (!name || !std::holds_alternative<std::int32_t>(args[1]))
    throw std::runtime_error("getPackageInfo takes a package name and flags");
  if (*name != engine::Application::identifier())
    throw std::runtime_error("no package " + *name + " is installed");
  return g_package;
}

// The game's activity, which also stands for its application context.
class ActivityStandIn : public NativeObject {
 public:
  NativeObject& CallObject(std::string_view method, const NativeArgs& args) override {
    if (method == "getApplicationContext") return *this;
    if (method == "getPackageManager") return g_packageManager;
    return NativeObject::CallObject(method, args);
  }
  std::optional<std::string> Call(std::string_view method, const NativeArgs& args) override {
    // Recorded and counted before the name is checked, so a method that ends in the exception
    // below still leaves a line and a count.
    Keep(Activity(), Line(method, args));
    if (auto it = Counts().find(method); it != Counts().end()) ++it->second;
    else Counts().emplace(std::string(method), 1);
    if (method == "InitSDK") {
      if (NativeSdkStandIn::AutoAnswer) NativeSdkStandIn::SendInit(NativeSdkStandIn::AutoInitSucceeds);
      return std::nullopt;
    }
    if (method == "Login") {
      // Without AutoLoginInfo the sign-in stays unanswered, as if the player had not finished it;
      // no failure is sent.
      if (NativeSdkStandIn::AutoAnswer && NativeSdkStandIn::AutoLoginInfo)
        NativeSdkStandIn::SendLoginSuccess(*NativeSdkStandIn::AutoLoginInfo);
      return std::nullopt;
    }
    if (method == "Logout") {
      if (NativeSdkStandIn::AutoAnswer && NativeSdkStandIn::AutoAnswerLogout) NativeSdkStandIn::SendLogout(true);
      return std::nullopt;
    }
    // An empty text, not std::nullopt: these methods have a result, and a caller can tell that
    // apart from a method without one.
    if (method == "GetChannel" || method == "GetVersion") return std::string();
    if (method == "getPackageName") return engine::Application::identifier();
    // Methods that are accepted without a result or an answer. PayItem is among them, so a payment
    // result arrives only when SendPayResult is called.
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
    // Unlike the activity, the push bridge records a call only after its name is recognised, and
    // it does not count calls: CallCount knows nothing of them.
    for (std::string_view m : kMethods) {
      if (m == method) {
        Keep(Push(), Line(method, args));
        return std::nullopt;
      }
    }
    throw std::runtime_error("the push bridge has no method " + std::string(method));
  }
};

ActivityStandIn g_activity;
PushBridgeStandIn g_push;

// A class by the one static object field it offers.
class StaticFieldClass : public NativeObject {
 public:
  // ready is kept as a pointer so that the flag is read at each lookup and a later change takes
  // effect; null means the object is available at all times. The field name is kept as a view, so
  // its text must outlive this object, as the literals below do.
  StaticFieldClass(std::string_view field, NativeObject* object, const bool* ready = nullptr)
      : field_(field), object_(object), ready_(ready) {}
  NativeObject* GetObjectField(std::string_view field) override {
    if (field != field_) return NativeObject::GetObjectField(field);
    // Null makes NativeBridge::GetStatic throw, which is how an activity that is not up yet
    // appears to the caller.
    return ready_ && !*ready_ ? nullptr : object_;
  }

 private:
  std::string_view field_;
  NativeObject* object_;
  const bool* ready_;
};

StaticFieldClass g_playerClass("currentActivity", &g_activity, &NativeSdkStandIn::ActivityReady);
StaticFieldClass g_pushClass("instance_xg", &g_push);

}  // namespace


void NativeSdkStandIn::Install() {
  // A provider that is already set wins, so installing twice, or after another provider, changes
  // nothing.
  if (NativeBridge::HasProvider()) return;
  NativeBridge::SetProvider([](std::string_view cls) -> NativeObject* {
    if (cls == VaskSDKMgr::kPlayerClass) return &g_playerClass;
    if (cls == kPushBridgeClass) return &g_pushClass;
    if (cls == "android.content.pm.PackageManager") return &g_packageManagerClass;
    return nullptr;
  });
}

// A reference to the live record, not a snapshot: later calls and ClearCalls change what the
// holder sees.
const std::vector<std::string>& NativeSdkStandIn::ActivityCalls() { return Activity(); }
const std::vector<std::string>& NativeSdkStandIn::PushCalls() { return Push(); }
void NativeSdkStandIn::ClearCalls() {
  Activity().clear();
  Push().clear();
}

std::string NativeSdkStandIn::LastSent(std::string_view method) {
  // The space keeps one name from matching a longer one: "Pay " does not match a line that starts
  // with "PayItem ". It also means that a call without arguments is not found. The search runs
  // from the newest line back, and what follows the prefix is returned whole, with several
  // arguments still joined by spaces.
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
  // The ticket fills both fields, so a test can recognise the account by either of them.
  Send("NotifyLogin",
       nlohmann::ordered_json{{"result_code", 100}, {"user_id", ticket}, {"session_id", ticket}}.dump());
}
void NativeSdkStandIn::SendLoginFailure() { Send("NotifyLogin", Json(202)); }
void NativeSdkStandIn::SendLogout(bool ok) { Send("NotifyLogout", Json(ok ? 100 : -100)); }
void NativeSdkStandIn::SendRelogin(bool ok) { Send("NotifyRelogin", Json(ok ? 100 : 301)); }
void NativeSdkStandIn::SendPayResult(int code, const std::string& billNumber) {
  nlohmann::ordered_json j{{"result_code", code}};
  // The key is left out when there is no bill number, so the receiver sees a missing field and not
  // an empty text.
  if (!billNumber.empty()) j["bill_number"] = billNumber;
  Send("NotifyPayResult", j.dump());
}

// The installed provider stays in place; the records, the counts and the switches are what goes
// back to the start.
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
// The constructor does the work by registering the reset during static initialisation; the object
// is not used again, hence maybe_unused.
[[maybe_unused]] const engine::ResetRegistration kReset{"sdk::NativeSdkStandIn", engine::reset_rank::kWorld,
                                                        [] { NativeSdkStandIn::ResetForTests(); }};
}  // namespace

}  // namespace sdk
