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
//   SDKStandIn   the stand-in platform: PostInitResult(ok),
//                PostLoginSuccess(info), PostLoginFailure(), PostLogout(),
//                PostSwitchAccount([info]), Calls() (an array of texts),
//                ClearCalls(), SetPlatformData(key, value), GetPlatformData(key);
//                AutoInitSucceeds, AutoAnswerLogout, AutoLoginInfo
namespace lua {
class State;
}

namespace sdk {

void BindSdk(lua::State& state);

}  // namespace sdk
