#pragma once
// The SDK manager: the game's front of the developer's platform SDK. It
// starts the SDK, signs in (initialising the SDK first and then retrying),
// signs out, reports the user, the role and payments, and keeps what the
// SDK's callbacks leave for the game: the flags the game loop polls and the
// login screen reads, the login information text, the one-shot login and
// login-failed actions and the script pay callbacks. Calls go out through
// the bridge VaskSDKMgr; callbacks come back as native messages to the
// receiver object "sdk_receiver" that the first read of Instance creates
// (kept across scene loads).
//
// Class-wide state is static, as its readers expect. Main thread, except
// Instance.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/objects/object.h"
#include "lua/ref.h"
#include "sdk/platform/vask_sdk_mgr.h"

namespace sdk {

class SDKManager {
 public:
  // ---- class-wide state ----
  static inline bool isInitSucc = false;          // the SDK reported a successful initialisation
  static inline bool isInitRetry = false;         // a sign-in waits for the initialisation
  static inline bool isLogoutSucc = false;        // the SDK reported a sign-out the game must follow
  static inline bool isSwitchAcc = false;         // the SDK switched the account
  static inline bool logoutDoNotNeedRep = false;  // the coming sign-out is the client's own
  static inline bool SupportThirdPay = false;
  static inline bool SupportWebActivity = false;
  // The login information of the last successful sign-in, a JSON text with
  // "id", "token", "data" and "version" (a secret: never logged).
  static inline std::optional<std::string> loginSDKCBInfo;
  static inline bool hasReceiveRelogin = false;
  static inline bool isShouldRelogin = false;
  static inline bool hasCallSDKLogin = false;
  static inline bool hasCallInitialize = false;
  // The SDK's platform configuration ("app_id", "channel_id", "extra_params").
  static inline VaskBaseData platformConfig;
  // The channel-id slot has no source: 0.
  static std::int32_t ChannelId() { return 0; }
  static std::int32_t GetGroupChannel() { return ChannelId() + 50000; }
  static const std::string& ChannelName();

  enum class UploadType : std::int32_t {
    CreateRole = 0,
    EnterGame = 1,
    RoleLevelUp = 2,
    ExitGame = 3,
    CompleteTutorial = 4,
    PaySuccess = 5,
    ChangeLanguage = 6,
  };
  // The data-type code of a report, one code per type.
  static std::string_view DataTypeOf(UploadType type);
  struct UserAttribute {
    std::string userId;
    std::string userName;
    std::string userToken;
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
  // Player values the reports read.
  static constexpr std::uint32_t kBalanceValueId = 1;
  static constexpr std::uint32_t kLevelValueId = 5;
  static constexpr std::uint32_t kPowerValueId = 6;
  static constexpr std::uint32_t kVipValueId = 17;
  // What a payment takes from the server's debug file: in a development
  // build (the CMake option ZQ_DEVELOPMENT_BUILD) its test price and its pay
  // callback address of the channel; in any other build nothing, the price
  // is the request's and the address the shipped configuration's
  // (ClientConfig's PayCallbackUrl, on the publisher server the command
  // line names).
  enum class Build { Shipped, Development };
  static constexpr Build kBuild =
#ifdef ZQ_DEVELOPMENT_BUILD
      Build::Development;
#else
      Build::Shipped;
#endif

  // Made on first use under a lock, with the receiver object.
  static SDKManager& Instance();

  void Init() { InitSDK(); }
  void InitSDK();
  // Clears the sign-in state (login information, the kept login action,
  // hasCallSDKLogin, the re-login and logout flags) and sets hasCallInitialize.
  void Initialize();
  // Initialize as a sign-out's answer runs it (the game loop's reset after
  // a sign-out, and the client's own sign-out absorbed by the bridge): a
  // sign-in asked for and not answered yet keeps its action, as the sign-out
  // was of the account before it and its answer is still to come.
  void InitializeAfterSignOut();

  // ---- sign-in ----
  // Logs "Login--->", clears the re-login flags, keeps onSuccess (an empty
  // one keeps the earlier) and asks the SDK to sign in, initialising it
  // first while that has not succeeded. A callback whose owner has been
  // destroyed by the time the SDK answers is dropped.
  void Login(std::function<void()> onSuccess, engine::Object* owner = nullptr);
  void SetLoginFailedListener(std::function<void()> onFailed, engine::Object* owner = nullptr);
  // Runs the login-failed listener once and forgets it.
  void InvokeLoginFailCallback();
  // Runs the kept login action once and forgets it (the sign-in succeeded).
  void RunLoginCallback();

  // ---- sign-out and exit ----
  // The platform's sign-out, whose answer the game loop follows. One the
  // native side cannot take is logged and followed as a sign-out.
  void Logout();
  // The client's own sign-out, whose answer is not followed. One the native
  // side cannot take is logged, never an error of the caller's way back.
  void LogoutDoNotNeedRep();
  // Logs "ExitGame--->" and hands over to the login manager's exit box.
  void ExitGame(const std::function<void()>& exitGame);
  void OnExitGame() {}

  // ---- reports ----
  void OnSDKLoginGame(const std::string& userId, const std::string& userName, const std::string& userToken);
  void OnRoleCreate(std::uint64_t roleId, const std::string& nickname, std::uint64_t createTime);
  // The role record of the player (id, level, nickname) with the creation
  // time of the record before; reports EnterGame. Without a record before
  // (no base-info message, no role creation) it is refused and logged.
  void OnRoleLogin();
  void OnPlyerLogin(std::uint64_t createTime);
  // A rise of the level from a level above 0 reports RoleLevelUp with the
  // server time (whole seconds); nothing else.
  void OnValueChanged(std::uint32_t key, std::int64_t delta, std::int32_t source);
  // Sends one report of the current role record (the role argument is not
  // read). A report the native side cannot take is logged and dropped.
  void Upload(UploadType type, const RoleAttribute& role, const std::string& billNo);
  void OnTutorialComplete();
  void OnChangeLanguage(const std::string& /*language*/) {}
  void OnPaySuccess(const std::string& billNo);

  // ---- payments ----
  // Starts a script payment: the JSON request becomes a pay record sent with
  // "PayItem"; its results call fn with 0 (paid), 2 (cancelled) or 1. A
  // request that does not parse (std::exception to the caller), or an item
  // without a readable price of zero or more, without the game's order
  // ("cp_order", not empty) or without an https pay callback address
  // (logged), sends nothing and keeps the earlier callbacks.
  void PayItem(const std::string& json, lua::LuaFunction fn) { PayItemAs(kBuild, json, std::move(fn)); }
  void Pay(const std::string& json, lua::LuaFunction fn) { PayItem(json, std::move(fn)); }
  // PayItem as the given build makes its record (the tests check both).
  void PayItemAs(Build build, const std::string& json, lua::LuaFunction fn);
  // The pay callback address a build sends.
  static std::string PayCallbackUrl(Build build);
  // A pay result of the SDK (its result code): it goes to the open request
  // of its bill number only (a result without one, to the open request that
  // has none). "Paying" keeps the request open for its final result; any
  // other result closes it. A result for a bill that no open request holds
  // (unknown, or answered already) is logged and dropped. The script
  // function is called unless released.
  void OnPayResult(std::int32_t code, const std::string& billNumber);
  // Requests still waiting for their result.
  std::size_t OpenPayRequests() const { return openPays_.size(); }
  // An open request that hears nothing for this long is forgotten, as is
  // the oldest one beyond this many.
  static constexpr double kPayRequestLifetimeSeconds = 2 * 60 * 60;
  static constexpr std::size_t kMaxOpenPayRequests = 16;

  const std::optional<UserAttribute>& userAttribute() const { return user_; }
  const std::string& userId() const;
  const std::string& userName() const;
  // A secret of the SDK: kept for the SDK, never logged or recorded.
  const std::string& userToken() const;
  const std::optional<RoleAttribute>& roleAttribute() const { return role_; }
  // Initialize has run.
  bool IsInitialized() const { return initializeCalled_; }
  bool PlatformReady() const { return isInitSucc; }

  static void ResetForTests();

 private:
  struct Callback {
    std::function<void()> fn;
    bool owned = false;
    engine::Ref<engine::Object> owner;
  };
  static Callback Keep(std::function<void()> fn, engine::Object* owner);
  static bool Run(const Callback& cb);

  bool initializeCalled_ = false;
  Callback onSuccess_;
  Callback onFailed_;
  std::optional<UserAttribute> user_;
  std::optional<RoleAttribute> role_;
  struct OpenPay {
    std::string bill;  // "" for a request of a reduced pay type, which has none
    lua::LuaFunction fn;
    double since = 0;  // engine clock, monotonic seconds: sent or last heard of
  };
  void ForgetStalePayRequests();
  std::vector<OpenPay> openPays_;  // oldest first, one per bill number
};

}  // namespace sdk
