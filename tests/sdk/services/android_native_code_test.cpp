// The native version query: the package's version code asked of the native
// side along the package manager's road (activity, application context,
// package manager, package name, the GET_ACTIVITIES flag, the package
// information), again at each call, and its failure without a native side;
// the scripts' version query goes the same road.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/application.h"
#include "engine/core/resets.h"
#include "script/upper_layers.h"
#include "script/util.h"
#include "sdk/platform/native_bridge.h"
#include "sdk/platform/native_sdk_stand_in.h"
#include "sdk/platform/vask_sdk_mgr.h"
#include "sdk/script_layer.h"
#include "sdk/services/android_native_code.h"

namespace {

class NativeVersion : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    sdk::NativeSdkStandIn::Install();
  }
  void TearDown() override {
    script::GetUpperLayers().sdk = nullptr;
    engine::ResetWorld();
  }
};

TEST_F(NativeVersion, TheVersionCodeComesFromTheNativeSideEachTime) {
  engine::Application::SetVersionCode(412);
  EXPECT_EQ(sdk::AndroidNativeCode::GetVersionCode(), 412);
  engine::Application::SetVersionCode(413);
  EXPECT_EQ(sdk::AndroidNativeCode::GetVersionCode(), 413);
  EXPECT_EQ(sdk::IOSNativeCode::GetBuildNumber(), std::nullopt);
  sdk::NativeSdkStandIn::ActivityReady = false;  // no native side to ask
  EXPECT_THROW(sdk::AndroidNativeCode::GetVersionCode(), std::runtime_error);
}

// The road's objects, as the native side hands them out.
TEST_F(NativeVersion, ThePackageInformationIsTheRunningPackagesOnly) {
  engine::Application::SetVersionCode(7);
  sdk::NativeObject& activity = sdk::NativeBridge::GetStatic(sdk::VaskSDKMgr::kPlayerClass, "currentActivity");
  sdk::NativeObject& context = activity.CallObject("getApplicationContext", {});
  sdk::NativeObject& manager = context.CallObject("getPackageManager", {});
  const std::string name = context.Call("getPackageName", {}).value_or("");
  EXPECT_EQ(name, engine::Application::identifier());
  const std::int32_t flags = sdk::NativeBridge::GetStaticInt("android.content.pm.PackageManager", "GET_ACTIVITIES");
  EXPECT_EQ(manager.CallObject("getPackageInfo", {name, flags}).GetIntField("versionCode"), 7);
  EXPECT_THROW(manager.CallObject("getPackageInfo", {std::string("com.other.app"), flags}), std::runtime_error);
  EXPECT_THROW(manager.CallObject("getPackageInfo", {name}), std::runtime_error);
  // The field that no Android class has is not there.
  EXPECT_THROW(sdk::NativeBridge::GetStatic("android.content.pm.PackageInfo", "currentPackage"), std::runtime_error);
}

TEST_F(NativeVersion, TheScriptsVersionQueryAsksTheNativeSide) {
  script::GetUpperLayers().sdk = &sdk::ScriptLayer();
  engine::Application::SetVersionCode(88);
  EXPECT_EQ(script::Util::GetVersionCodeOrBuildNumber(), "88");
  sdk::NativeSdkStandIn::ActivityReady = false;
  EXPECT_THROW(script::Util::GetVersionCodeOrBuildNumber(), std::runtime_error);
}

}  // namespace
