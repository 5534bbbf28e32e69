#pragma once
// The SDK manager: the platform SDK's login state. Its logout and account
// switch callbacks set the two class-wide flags the game manager watches.
// Made on first use under a lock, with the hidden receiver object of the
// SDK events ("SDKManager", kept across scene loads).
#include <string>

#include "core/base.h"

namespace sdk {

class SDKManager {
 public:
  static inline bool isLogoutSucc = false;
  static inline bool isSwitchAcc = false;
  // Set by the login flow from the server's answer.
  static inline bool SupportThirdPay = false;
  static inline bool SupportWebActivity = false;

  static SDKManager& Instance();

  // Clears the login state and marks the manager initialised.
  void Initialize();
  bool IsInitialized() const { return initialized_; }

  // The SDK's reports.
  void OnLogoutSucc() { isLogoutSucc = true; }
  void OnSwitchAccount() { isSwitchAcc = true; }
  // The next logout is the client's own and needs no reply.
  void SetLogoutNoReply(bool on) { logoutNoReply_ = on; }
  bool LogoutNoReply() const { return logoutNoReply_; }
  bool LoginRequested() const { return loginRequested_; }
  // The platform SDK takes no language change.
  void OnChangeLanguage(const std::string& /*language*/) {}
  // Reported to the platform SDK once it is initialised; counted here.
  void OnTutorialComplete() {
    if (initialized_) ++tutorialReports_;
  }
  int TutorialReports() const { return tutorialReports_; }

  static void ResetForTests();

 private:
  bool initialized_ = false;
  bool loginRequested_ = false;
  bool reloginRequested_ = false;
  bool reloginReceived_ = false;
  bool logoutNoReply_ = false;
  int tutorialReports_ = 0;
  std::string loginCallbackData_;
};

// The push manager ("PushMgr") and the share manager ("VaskShareManager"):
// framework managers with no behaviour of their own.
class SDKPushService : public core::Manager {};
class VaskShareManager : public core::Manager {};

}  // namespace sdk
