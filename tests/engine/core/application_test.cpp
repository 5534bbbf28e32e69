/*
 * Checks the process-wide settings behind Application's static calls: defaults, derived paths and
 * the quit handler. That state outlives a test, so each test resets it before its first check and
 * again once it has changed it.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/application.h"

namespace {

using engine::Application;

TEST(ApplicationTest, DefaultsAndSetters) {
  Application::ResetForTests();
  EXPECT_EQ(Application::dataPath(), "data");
  EXPECT_EQ(Application::platform(), engine::RuntimePlatform::LinuxPlayer);
  EXPECT_FALSE(Application::isEditor());
  EXPECT_FALSE(Application::isMobilePlatform());
  EXPECT_EQ(Application::systemLanguage(), "English");
  EXPECT_EQ(Application::internetReachability(), engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  EXPECT_EQ(Application::version(), "1.0.0");
  EXPECT_EQ(Application::versionCode(), 1);
  EXPECT_EQ(Application::identifier(), "com.zq.client");
  EXPECT_EQ(Application::productName(), "ZQPrj");
  EXPECT_FALSE(Application::persistentDataPath().empty());
  EXPECT_NE(Application::persistentDataPath().find("zqclient"), std::string::npos);

  // With no explicit setting, the streaming path is derived from the current data path.
  Application::SetDataPath("/opt/zq/data");
  EXPECT_EQ(Application::streamingAssetsPath(), "/opt/zq/data/StreamingAssets");
  Application::SetStreamingAssetsPath("/pkg");
  Application::SetDataPath("/elsewhere");
  EXPECT_EQ(Application::streamingAssetsPath(), "/pkg");  // an explicit setting stays
  Application::SetPlatform(engine::RuntimePlatform::Android);
  EXPECT_TRUE(Application::isMobilePlatform());
  Application::ResetForTests();
  EXPECT_EQ(Application::dataPath(), "data");
}

TEST(ApplicationTest, PersistentPathFollowsXdgDataHome) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied because setenv may invalidate the text getenv points to; afterwards `old` only tells
  // whether the variable existed.
  std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
  Application::ResetForTests();
  EXPECT_EQ(Application::persistentDataPath(), "/tmp/xdg-test/zqclient");
  // An unset variable is removed again, since `saved` is empty both for unset and for set but
  // empty.
  if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
  Application::ResetForTests();
}

TEST(ApplicationTest, QuitCallsTheRunLoopOnce) {
  Application::ResetForTests();
  int calls = 0;
  int code = -1;
  Application::SetQuitHandler([&](int c) { ++calls; code = c; });
  Application::Quit(2);
  // The second call skips the handler, so `code` stays 2, yet still updates the exit code to 5.
  Application::Quit(5);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(Application::exitCode(), 5);
  // The handler refers to this test's locals, so it is dropped before they go.
  Application::SetQuitHandler(nullptr);
  Application::ResetForTests();
}

}  // namespace
