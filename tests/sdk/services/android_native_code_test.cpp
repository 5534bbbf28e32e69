// The native version query: the package's version code from the native side,
// asked again at each call, and its failure without one.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/application.h"
#include "engine/core/resets.h"
#include "sdk/platform/native_sdk_stand_in.h"
#include "sdk/services/android_native_code.h"

namespace {

TEST(NativeVersion, TheVersionCodeComesFromTheNativeSideEachTime) {
  engine::ResetWorld();
  sdk::NativeSdkStandIn::Install();
  engine::Application::SetVersionCode(412);
  EXPECT_EQ(sdk::AndroidNativeCode::GetVersionCode(), 412);
  engine::Application::SetVersionCode(413);
  EXPECT_EQ(sdk::AndroidNativeCode::GetVersionCode(), 413);
  sdk::NativeSdkStandIn::ActivityReady = false;  // no native side to ask
  EXPECT_THROW(sdk::AndroidNativeCode::GetVersionCode(), std::runtime_error);
  EXPECT_EQ(sdk::IOSNativeCode::GetBuildNumber(), std::nullopt);
  engine::ResetWorld();
}

}  // namespace
