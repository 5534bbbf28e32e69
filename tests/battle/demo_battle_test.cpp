// The demo battle's shipped skill timeline "Skill_Demo_Battle", packed from
// data/bundles and played on the client's path in a battle scene with the
// black plane: the camera swings in on the skill's camera clip, the owner
// runs to the target and attacks, the bolt leaves it in a flash and flies
// from it to the target, the target is hit and flashes, the scene is
// blacked out for a stretch and the owner comes back to where it stood. The
// skill and its effects are what data/lua/Demo/DemoBattle.lua plays.
#include <glm/geometric.hpp>

#include "battle/commands/kyrel_cmt_effect.h"
#include "battle/commands/kyrel_cmt_hide.h"
#include "battle/commands/kyrel_cmt_track.h"
#include "battle_scene_fixture.h"
#include "characters/animation_ctrl.h"

namespace battle_test {
namespace {

using camera_test::Near;
using engine::GameObject;

class DemoBattleTest : public BattleSceneTimelineFixture {};

TEST_F(DemoBattleTest, TheSkillRunsAttacksFliesTheBoltBlacksOutAndReturns) {
  templates_["Skill_Demo_Battle"] = Shipped("skill_demo_battle/Skill_Demo_Battle.prefab.json");
  templates_["Effect_Demo_Bolt"] = Shipped("effect_demo_bolt/Effect_Demo_Bolt.prefab.json");
  templates_["Effect_Demo_Cast"] = Shipped("effect_demo_cast/Effect_Demo_Cast.prefab.json");
  templates_["Effect_Demo_Hit"] = Shipped("effect_demo_hit/Effect_Demo_Hit.prefab.json");
  BootBattle([](nlohmann::json& tree) { AddBlackPlane(tree); });
  Module().CreateBlackCamera();
  GameObject* arena = GameObject::Create("Arena");
  const engine::Vector3 home = bear_->transform()->position();
  const engine::Vector3 target = wolf_->transform()->position();
  log_.Clear();
  KyrelCmtTimeLineCtrl* t = Play("Skill_Demo_Battle");
  ASSERT_NE(t, nullptr);
  auto* bolt = Cmd<battle::KyrelCmtTrack>(t, "Cmd/Bolt");
  ASSERT_NE(bolt, nullptr);
  auto* cast = Cmd<battle::KyrelCmtEffectOnNode>(t, "Cmd/Cast");
  auto* hit = Cmd<battle::KyrelCmtEffectOnNode>(t, "Cmd/Hit");
  ASSERT_TRUE(cast && hit);
  const engine::Vector3 targetBody = wolf_->GetRoot(battle::RootType::BODY)->transform()->position();
  float hitOff = -1.0f;
  GameObject* hitFx = nullptr;
  // What each frame shows, in the order it first shows.
  std::vector<std::string> seen;
  auto note = [&](bool now, const std::string& what) {
    if (now && std::find(seen.begin(), seen.end(), what) == seen.end()) seen.push_back(what);
  };
  float nearest = glm::length(target - home);
  float boltNearest = 1e9f;
  // The camera clip carries the camera while it holds it.
  const engine::Vector3 camStart = cam_->transform()->position();
  float cameraTravel = 0.0f;
  for (int i = 0; i < 400 && t->IsPlaying(); ++i) {
    Frames(1);
    nearest = std::min(nearest, glm::length(target - bear_->transform()->position()));
    note(bear_->IsPlayingAnim(characters::AnimType::ATTACK), "attack");
    if (GameObject* e = bolt->Effect(); e && e->activeInHierarchy()) {
      note(true, "bolt");
      boltNearest = std::min(boltNearest, glm::length(target - e->transform()->position()));
    }
    note(cast->Effect() != nullptr, "cast");
    note(wolf_->IsPlayingAnim(characters::AnimType::HURT), "hurt");
    if (core::PoolCtrl* e = hit->Effect()) {
      note(true, "hit");
      hitFx = e->gameObject();
      hitOff = glm::length(e->transform()->position() - targetBody);
    }
    note(!arena->activeSelf(), "blackout");
    if (!Module().Enable) cameraTravel = std::max(cameraTravel, glm::length(cam_->transform()->position() - camStart));
    note(std::find(seen.begin(), seen.end(), "blackout") != seen.end() && arena->activeSelf(), "scene back");
  }
  ASSERT_FALSE(t->IsPlaying());
  EXPECT_EQ(seen, (std::vector<std::string>{"attack", "bolt", "cast", "hurt", "hit", "blackout", "scene back"}));
  // The hit stood on the target's body and went back to its pool after its fade.
  EXPECT_GE(hitOff, 0.0f);
  EXPECT_LT(hitOff, 1e-3f);
  ASSERT_NE(hitFx, nullptr);
  EXPECT_FALSE(hitFx->activeSelf());
  for (core::GameObjectPool* p : {hit->Pool(), cast->Pool()}) {
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetAvailableCount(), p->GetAllCount()) << p->Name();
  }
  // The run ends 1.5 before the target; the bolt reaches it.
  EXPECT_NEAR(nearest, 1.5f, 1e-3f);
  EXPECT_LT(boltNearest, 1.0f);
  EXPECT_GT(cameraTravel, 1.0f);
  EXPECT_TRUE(Module().Enable);
  EXPECT_TRUE(Near(bear_->transform()->position(), home));
  EXPECT_TRUE(arena->activeSelf());
  EXPECT_EQ(battle::KyrelCmtHideScene::HolderCount(), 0);
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

}  // namespace
}  // namespace battle_test
