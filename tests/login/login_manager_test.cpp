// The login manager's return to the launcher and its answer to the login
// scene, with the real game manager and the engine's scene loads.
#include <gtest/gtest.h>

#include "assets/resource_manager.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/names.h"
#include "core/services.h"
#include "support/core_layers.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/objects/scene.h"
#include "launch/launch_manager.h"
#include "login/login_clock.h"
#include "login/login_manager.h"
#include "login/role_controller.h"
#include "net/net.h"

namespace {

class CountingResources : public core::IResourceManager {
 public:
  bool ResourceLoadOk() const override { return false; }
  void LoadResource(std::function<void()>) override { ++requests; }
  int requests = 0;
};

class LoginManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    core::GetLayers().assets = &assets;
    engine::SceneManager::RegisterScene(launch::kLauncherScene, [this] {
      ++launcherLoads;
      engine::GameObject::Create("Launcher");
    });
    login::RegisterLoginScene();
    engine::GameObject* host = engine::GameObject::Create("GameManager");
    engine::Object::DontDestroyOnLoad(host);
    auto& f = core::AppFacade::Instance();
    lm = f.AddManager<login::LoginManager>(core::ManagerName::LoginManager);
    gm = f.AddManager<core::GameManager>(core::ManagerName::Game);
  }
  void TearDown() override { engine::ResetWorld(); }
  void StepUntilLauncher() {
    for (int i = 0; i < 30 && engine::SceneManager::GetActiveScene().name() != launch::kLauncherScene; ++i)
      engine::Engine::Get().Step(1.0f / 60);
  }

  CountingResources resources;
  test_support::ResourcesOnlyLayer assets{&resources};
  int launcherLoads = 0;
  login::LoginManager* lm = nullptr;
  core::GameManager* gm = nullptr;
};

TEST_F(LoginManagerTest, EveryArrivalAtTheLoginScenePreparesTheGameManager) {
  EXPECT_EQ(login::LoginManager::Instance(), lm);
  for (int round = 1; round <= 2; ++round) {
    engine::SceneManager::LoadScene(launch::kLoginScene);
    engine::Engine::Get().Step(1.0f / 60);
    EXPECT_EQ(resources.requests, round);
  }
  // In the login scene the player is not in the game, whatever the flag says.
  lm->SetInGame(true);
  EXPECT_FALSE(lm->IsInGame());
  engine::SceneManager::LoadScene(launch::kLauncherScene);
  engine::Engine::Get().Step(1.0f / 60);
  EXPECT_TRUE(lm->IsInGame());
}

TEST_F(LoginManagerTest, ReturnToLauncherResetsThenLoadsTheLauncherOnce) {
  core::GameManager::initialize = true;
  lm->SetInGame(true);
  auto* rm = assets::ResourceManager::GetInst();
  rm->SetResourceLoadOk(true);
  rm->SetResourceLoading(true);

  lm->ReturnToLauncher();
  lm->JumpToCheckUpdate();  // already on its way: no second return
  EXPECT_TRUE(lm->IsReturning());
  EXPECT_FALSE(lm->IsInGame());
  EXPECT_FALSE(rm->ResourceLoadOk());
  EXPECT_FALSE(rm->ResourceLoading());
  StepUntilLauncher();
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), launch::kLauncherScene);
  EXPECT_EQ(launcherLoads, 1);
  EXPECT_FALSE(core::GameManager::initialize);  // the reset ran to its end first
  EXPECT_FALSE(lm->IsReturning());
  for (int i = 0; i < 10; ++i) engine::Engine::Get().Step(1.0f / 60);
  EXPECT_EQ(launcherLoads, 1);

  // Once the launcher is back, a logout returns again.
  lm->Logout();
  StepUntilLauncher();
  for (int i = 0; i < 10; ++i) engine::Engine::Get().Step(1.0f / 60);
  EXPECT_EQ(launcherLoads, 2);
}

// A bundle load that never ends holds the game manager's reset; the return
// to the launcher waits for it only so long, and keeps its guard until the
// launcher scene has loaded.
class StuckLoading : public test_support::ResourcesOnlyLayer {
 public:
  using ResourcesOnlyLayer::ResourcesOnlyLayer;
  bool IsLoadingBundle() override { return true; }
};

TEST_F(LoginManagerTest, TheTeardownOnTheWayToTheLauncherHasATimeLimit) {
  StuckLoading stuck{&resources};
  core::GetLayers().assets = &stuck;
  std::uint64_t tick = 5000;
  login::SetLoginClock([&tick] { return tick; });
  engine::LogCapture log;
  lm->ReturnToLauncher();
  for (int i = 0; i < 20; ++i) engine::Engine::Get().Step(1.0f / 60);
  tick += login::LoginManager::kResetLimitMs;
  for (int i = 0; i < 5; ++i) engine::Engine::Get().Step(1.0f / 60);
  EXPECT_EQ(launcherLoads, 0);  // still waiting at the limit
  EXPECT_TRUE(lm->IsReturning());
  lm->JumpToCheckUpdate();  // ignored while the return is under way
  tick += 1;
  StepUntilLauncher();
  EXPECT_EQ(launcherLoads, 1);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "the game manager's reset did not end within 30000 ms"));
  EXPECT_FALSE(lm->IsReturning());  // the launcher scene has loaded
  core::GetLayers().assets = &assets;
}

TEST(RoleControllerTest, IsOneModule) {
  EXPECT_EQ(&login::RoleController::Instance(), &login::RoleController::Instance());
}

}  // namespace
