#include "sdk/services/android_native_code.h"

#include "sdk/platform/native_bridge.h"
#include "sdk/platform/vask_sdk_mgr.h"

namespace sdk {

std::int32_t AndroidNativeCode::GetVersionCode() {
  // The activity's package manager describes its own package.
  NativeObject& activity = NativeBridge::GetStatic(VaskSDKMgr::kPlayerClass, "currentActivity");
  NativeObject& info = NativeBridge::GetStatic("android.content.pm.PackageInfo", "currentPackage");
  (void)activity.Call("getPackageName", {});
  return info.GetIntField("versionCode");
}

}  // namespace sdk
