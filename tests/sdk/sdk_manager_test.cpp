// The SDK manager's login state and its hidden receiver object.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/resets.h"
#include "engine/scene.h"
#include "sdk/sdk_manager.h"

namespace {

TEST(SDKManagerTest, InitializeClearsTheLoginStateAndTheReceiverOutlivesSceneLoads) {
  engine::ResetWorld();
  engine::SceneManager::RegisterScene("Scenes_Other", [] {});
  auto& m = sdk::SDKManager::Instance();
  EXPECT_EQ(&m, &sdk::SDKManager::Instance());
  ASSERT_NE(engine::GameObject::Find("SDKManager"), nullptr);
  sdk::SDKManager::PostLogout();
  sdk::SDKManager::PostSwitchAccount();
  engine::Engine::Get().Step(0.016f);
  EXPECT_TRUE(sdk::SDKManager::isLogoutSucc);
  EXPECT_TRUE(sdk::SDKManager::isSwitchAcc);
  EXPECT_FALSE(m.IsInitialized());
  m.Initialize();
  EXPECT_TRUE(m.IsInitialized());
  EXPECT_FALSE(sdk::SDKManager::isLogoutSucc);
  EXPECT_FALSE(sdk::SDKManager::isSwitchAcc);
  engine::SceneManager::LoadScene("Scenes_Other");
  engine::Engine::Get().Step(0.016f);
  EXPECT_NE(engine::GameObject::Find("SDKManager"), nullptr);
  engine::ResetWorld();
}

}  // namespace
