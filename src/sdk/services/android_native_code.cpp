#include "sdk/services/android_native_code.h"

#include "sdk/platform/native_bridge.h"
#include "sdk/platform/vask_sdk_mgr.h"

namespace sdk {

namespace {
constexpr std::string_view kPackageManagerClass = "android.content.pm.PackageManager";
}  // namespace

NativeObject& AndroidNativeCode::GetPackageInfo() {
  // The activity's application context describes its own package. Every
  // object here is the native side's, released by it.
  NativeObject& activity = NativeBridge::GetStatic(VaskSDKMgr::kPlayerClass, "currentActivity");
  NativeObject& context = activity.CallObject("getApplicationContext", {});
  NativeObject& packageManager = context.CallObject("getPackageManager", {});
  NativeBridge::Class(kPackageManagerClass);
  const std::string packageName = context.Call("getPackageName", {}).value_or("");
  const std::int32_t flags = NativeBridge::GetStaticInt(kPackageManagerClass, "GET_ACTIVITIES");
  return packageManager.CallObject("getPackageInfo", {packageName, flags});
}

std::int32_t AndroidNativeCode::GetVersionCode() { return GetPackageInfo().GetIntField("versionCode"); }

}  // namespace sdk
