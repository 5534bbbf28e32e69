#pragma once
// The SDK manager: the client's side of the platform SDK (sign-in, sign-out,
// account switch, exit, the user and role reports). This build links no
// platform SDK: the platform is a scriptable stand-in inside the manager.
// Everything the client asks of the SDK manager is recorded in order (Calls),
// the platform's answers are posted as events (from any thread, from C++ or
// from Lua through "SDKStandIn") and delivered on the main thread by the
// hidden receiver object "SDKManager" (kept across scene loads) at its next
// frame update. By itself the stand-in answers an initialisation with
// success and a sign-out with a reported sign-out; a sign-in is answered
// only when AutoLoginInfo is set, otherwise by a posted event.
//
// Class-wide state (read by the login flow, the login screens and the game
// manager) is static, as the callers expect. Main thread, except the Post*
// calls and Instance.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base.h"
#include "engine/objects/object.h"
#include "login/upper_layers.h"

namespace sdk {

namespace VaskSDKMgr {
// Keys of the platform configuration.
using AttrName = login::SdkAttrName;

// The platform SDK's key-value configuration.
class VaskBaseData {
 public:
  // The value under key, or "" when there is none.
  std::string GetData(std::string_view key) const;
  void SetData(std::string_view key, std::string value);
  void Clear() { data_.clear(); }

 private:
  std::map<std::string, std::string, std::less<>> data_;
};
}  // namespace VaskSDKMgr

class SDKManager {
 public:
  // ---- class-wide state ----
  static inline bool isLogoutSucc = false;        // the platform reported a sign-out the game must follow
  static inline bool isSwitchAcc = false;         // the platform switched the account
  static inline bool logoutDoNotNeedRep = false;  // the coming sign-out is the client's own
  static inline bool SupportThirdPay = false;
  static inline bool SupportWebActivity = false;
  // The sign-in information of the last successful sign-in (a secret).
  static inline std::optional<std::string> loginSDKCBInfo;
  static inline bool hasReceiveRelogin = false;
  static inline bool isShouldRelogin = false;
  static inline bool hasCallSDKLogin = false;
  static inline bool hasCallInitialize = false;
  static inline VaskSDKMgr::VaskBaseData platformConfig;
  // CHANNEL_ID of the platform configuration as a number; 0 when none.
  static std::int32_t ChannelId();

  enum class UploadType : std::int32_t {
    CreateRole = 0,
    EnterGame = 1,
    RoleLevelUp = 2,
    ExitGame = 3,
    CompleteTutorial = 4,
    PaySuccess = 5,
    ChangeLanguage = 6,
  };
  struct RoleAttribute {
    std::uint64_t roleId = 0;
    std::int64_t roleLevel = 0;
    std::string roleName;
    std::string roleCT;   // creation time, decimal
    std::string roleLUT;  // level-up time, decimal
    // "roleId:{0}roleLevel:{1}roleName:{2}roleCT:{3}roleLUT:{4}"
    std::string ToString() const;
  };
  // The player value that holds the role's level.
  static constexpr std::uint32_t kLevelValueId = 5;

  // Made on first use under a lock, with the receiver object.
  static SDKManager& Instance();

  // Clears the sign-in state (sign-in information, the kept success
  // callback, hasCallSDKLogin, the re-login and logout flags) and sets
  // hasCallInitialize. The game manager calls it after a reported sign-out.
  void Initialize();

  // ---- sign-in ----
  // Logs "Login--->", clears the re-login flags, keeps onSuccess (an empty
  // one keeps the earlier) and asks the platform to sign in, initialising it
  // first while that has not succeeded. A callback whose owner has been
  // destroyed by the time the platform answers is dropped.
  void Login(std::function<void()> onSuccess, engine::Object* owner = nullptr);
  void SetLoginFailedListener(std::function<void()> onFailed, engine::Object* owner = nullptr);

  // ---- sign-out and exit ----
  void Logout();
  void LogoutDoNotNeedRep();
  // Logs "ExitGame--->" and hands back to exitGame (the stand-in platform
  // has no exit dialog of its own).
  void ExitGame(const std::function<void()>& exitGame);

  // ---- reports to the platform ----
  // Keeps the user attributes, settles the payment platform's offer (the
  // login manager's check when the debug switch is on, else none) and the
  // web-activity switch.
  void OnSDKLoginGame(const std::string& userId, const std::string& userName, const std::string& userToken);
  void OnRoleCreate(std::uint64_t roleId, const std::string& nickname, std::uint64_t createTime);
  // The role record of the player record (Player.Self: id, level, nickname)
  // with the creation time kept from the record before; reports EnterGame.
  void OnRoleLogin();
  void OnPlyerLogin(std::uint64_t createTime);
  // A changed player value: a rise of the level from a level above 0
  // reports RoleLevelUp with the server time (whole seconds); nothing else.
  void OnValueChanged(std::uint32_t key, std::int64_t delta, std::int32_t source);
  void Upload(UploadType type, const RoleAttribute& role, const std::string& billNo);
  void OnTutorialComplete();
  void OnChangeLanguage(const std::string& /*language*/) {}

  const std::string& userId() const { return userId_; }
  const std::string& userName() const { return userName_; }
  // A secret of the platform: kept for the platform, never logged or recorded.
  const std::string& userToken() const { return userToken_; }
  const std::optional<RoleAttribute>& roleAttribute() const { return role_; }
  // Initialize has run (the update module's wake runs it first).
  bool IsInitialized() const { return initializeCalled_; }
  // The platform's initialisation has succeeded.
  bool PlatformReady() const { return initOk_; }


  // ---- the stand-in platform ----
  // Answers, posted from any thread and delivered on the main thread.
  static void PostInitResult(bool ok);
  static void PostLoginSuccess(std::string info);
  static void PostLoginFailure();
  static void PostLogout();
  // An account switch; with info, the platform has signed the new account in.
  static void PostSwitchAccount(std::optional<std::string> info = std::nullopt);
  // Delivers what was posted (the receiver's frame update); main thread.
  void DeliverPosted();
  static std::size_t PendingEvents();

  // How the stand-in answers by itself.
  static inline bool AutoInitSucceeds = true;
  static inline bool AutoAnswerLogout = true;
  static inline std::optional<std::string> AutoLoginInfo;

  // Every call the client made, oldest first: the method name, then its
  // arguments after a space ("OnRoleCreate 9 ab 55"); secrets read "***".
  // The platform requests it led to read "platform.init", "platform.login",
  // "platform.logout"; dropped late callbacks "dropped.success"/"dropped.failure".
  std::vector<std::string> Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

  static void ResetForTests();

 private:
  struct Callback {
    std::function<void()> fn;
    bool owned = false;
    engine::Ref<engine::Object> owner;
  };
  static Callback Keep(std::function<void()> fn, engine::Object* owner);
  // Runs the callback unless its owner is gone; false when dropped.
  static bool Run(const Callback& cb);

  void Record(std::string call);
  void PlatformInit();
  void PlatformSignIn();
  void PlatformSignOut();
  void OnInitResult(bool ok);
  void OnLoginSuccess(std::string info);
  void OnLoginFailure();
  void OnLogoutReported();
  void OnSwitchAccount(std::optional<std::string> info);

  bool initializeCalled_ = false;
  bool initOk_ = false;
  bool initPending_ = false;
  bool signInAfterInit_ = false;
  Callback onSuccess_;
  Callback onFailed_;
  std::string userId_;
  std::string userName_;
  std::string userToken_;
  std::optional<RoleAttribute> role_;
  std::vector<std::string> calls_;
};

// The push manager ("PushMgr") and the share manager ("VaskShareManager"):
// framework managers with no behaviour of their own.
class SDKPushService : public core::Manager {};
class VaskShareManager : public core::Manager {};

}  // namespace sdk
