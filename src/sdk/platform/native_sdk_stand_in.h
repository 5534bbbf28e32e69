#pragma once
// The native side of the platform SDKs in this build, which runs on no
// phone: the game's activity (the developer SDK's methods and the package
// queries) and the push bridge. It keeps the latest calls that reached it,
// in order, as "Method arg1 arg2" lines (the wire: the JSON texts as sent),
// and a count of each method's calls; a long run keeps no more. It answers
// the way a device's SDK does, with native messages to "sdk_receiver": an
// initialisation with success, a sign-out with a reported sign-out, a
// sign-in only when AutoLoginInfo is set. A scenario of callbacks turns the
// answers off (AutoAnswer) and plays its own. Main thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/platform/native_bridge.h"

namespace sdk {

class NativeSdkStandIn {
 public:
  // The class whose "instance_xg" the stand-in serves as push bridge.
  static constexpr std::string_view kPushBridgeClass = "com.zq.push.PushBridge";

  // Fills the native bridge's provider with the stand-in (idempotent).
  static void Install();

  // The most lines each record keeps: a long run (thousands of payments)
  // keeps the latest ones only.
  static constexpr std::size_t kKeptCalls = 64;
  // The latest lines that reached the activity, and the push bridge, oldest
  // first (at most kKeptCalls of each).
  static const std::vector<std::string>& ActivityCalls();
  static const std::vector<std::string>& PushCalls();
  static void ClearCalls();
  // The JSON text of the last "SubmitGameData" / "PayItem" among the kept
  // lines; "" when none.
  static std::string LastSent(std::string_view method);
  // How often the activity's method was called since the start (or a reset;
  // ClearCalls keeps the count).
  static std::size_t CallCount(std::string_view method);

  // How it answers by itself.
  static inline bool AutoAnswer = true;
  static inline bool AutoInitSucceeds = true;
  static inline bool AutoAnswerLogout = true;
  static inline std::optional<std::string> AutoLoginInfo;
  // While false, reading the activity fails (a device whose activity is
  // not up yet).
  static inline bool ActivityReady = true;

  // Native callbacks as the SDK sends them (any thread).
  static void Send(std::string method, std::string json);
  static void SendInit(bool ok);
  // A sign-in of the account: user id and session token both `ticket`.
  static void SendLoginSuccess(const std::string& ticket);
  static void SendLoginFailure();
  static void SendLogout(bool ok = true);
  static void SendRelogin(bool ok = true);
  static void SendPayResult(int code, const std::string& billNumber = "");

  static void ResetForTests();
};

}  // namespace sdk
