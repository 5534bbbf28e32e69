// The start-up harness on a bare engine: a game manager that stands in the
// scene unregistered is taken, moved under the facade's root, registered
// and initialised once; without a root object the facade's own root takes
// a new one; a second harness initialises nothing again.
#include "core/facade.h"
#include "core/game_manager.h"
#include "demos/harnesses/test_game.h"
#include "demos/demos_fixture.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"

namespace demos_test {
namespace {

using engine::GameObject;

using TestGameTest = DemoTest;

TEST_F(TestGameTest, AnUnregisteredGameManagerIsTakenRegisteredAndInitialisedOnce) {
  GameObject* root = GameObject::Create("GameManager");
  GameObject* elsewhere = GameObject::Create("Managers");
  auto* standing = elsewhere->AddComponent<core::GameManager>();
  engine::Time::SetTargetFrameRate(24);
  GameObject::Create("Test")->AddComponent<demos::TestGame>();
  EXPECT_EQ(core::AppFacade::Instance().GetManager<core::GameManager>("GameManager"), standing);
  EXPECT_EQ(standing->transform()->parent(), root->transform());
  EXPECT_EQ(GameObject::FindObjectsOfType<core::GameManager>().size(), 1u) << "no second manager";
  EXPECT_EQ(engine::Time::targetFrameRate(), 60) << "initialised";
  engine::Time::SetTargetFrameRate(24);
  GameObject::Create("Again")->AddComponent<demos::TestGame>();
  EXPECT_EQ(engine::Time::targetFrameRate(), 24) << "not initialised twice";
}

TEST_F(TestGameTest, AManagerIsAddedToTheRootWhenNoneStands) {
  GameObject* root = GameObject::Create("GameManager");
  GameObject::Create("Test")->AddComponent<demos::TestGame>();
  auto* made = core::AppFacade::Instance().GetManager<core::GameManager>("GameManager");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->gameObject(), root);
}

TEST_F(TestGameTest, WithoutARootObjectTheManagerGetsTheFacadesOwn) {
  GameObject::Create("Test")->AddComponent<demos::TestGame>();
  auto* made = core::AppFacade::Instance().GetManager<core::GameManager>("GameManager");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->gameObject()->name(), "GameManager");
  EXPECT_EQ(engine::Time::targetFrameRate(), 60);
}

}  // namespace
}  // namespace demos_test
