#pragma once
// The SDK layer's classes as the scripts see them:
//
//   SDKManager   Instance; the class-wide flags isLogoutSucc, isSwitchAcc,
//                logoutDoNotNeedRep, SupportThirdPay, SupportWebActivity,
//                hasReceiveRelogin, isShouldRelogin, hasCallSDKLogin,
//                hasCallInitialize; read-only loginSDKCBInfo and ChannelId;
//                Initialize, Login(fn), SetLoginFailedListener(fn), Logout,
//                LogoutDoNotNeedRep, ExitGame, OnSDKLoginGame, OnRoleCreate,
//                OnRoleLogin, OnPlyerLogin, OnValueChanged, OnTutorialComplete,
//                OnChangeLanguage; the UploadType enumeration
//   VaskSDKMgr   Inst and its calls to the native SDK
//
// What the native side answers is its own: no script reaches its stand-in
// or posts its callbacks (a run plays them from --sdk-scenario).
namespace lua {
class State;
}

namespace sdk {

void BindSdk(lua::State& state);

}  // namespace sdk
