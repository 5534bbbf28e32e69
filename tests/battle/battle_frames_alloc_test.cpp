// The battle's frames, counted on the frame's own thread: once a skill has
// played through (its pools, effects, clips and the camera's hold made), a
// frame of the skill played again allocates nothing: the demo battle's
// shipped skill, and one whose commands steer the camera (focus, shake,
// zoom, orbit, near/far, follow), the game's time scale, the owner (move,
// return, turn, spin) and the scene (black-out, hidden owner) at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "battle_scene_fixture.h"
#include "support/counted_new.h"

namespace battle_test {
namespace {

class BattleFramesTest : public BattleSceneTimelineFixture {
 protected:
  // Boots the battle and plays the skill three times from the bear's place,
  // each to its end (within `frames` frames): no frame of the third play
  // allocates on this thread (those that do are named by index and count).
  void PlayThriceAndCount(const std::string& skill, int frames) {
    BootBattle([](nlohmann::json& tree) { AddBlackPlane(tree); });
    Module().CreateBlackCamera();
    engine::GameObject::Create("Arena");
    const engine::Vector3 home = bear_->transform()->position();
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      bear_->transform()->SetPosition(home);
      KyrelCmtTimeLineCtrl* t = Play(skill);
      ASSERT_NE(t, nullptr);
      std::vector<std::pair<int, std::uint64_t>> allocating;
      for (int i = 0; i < frames && t->IsPlaying(); ++i) {
        const std::uint64_t n = test_support::AllocationsOf([this] { Frames(1); });
        if (n && round == 2) allocating.emplace_back(i, n);
      }
      ASSERT_FALSE(t->IsPlaying());
      Frames(120);
      std::string list;
      for (const auto& [frame, n] : allocating) list += " " + std::to_string(frame) + ":" + std::to_string(n);
      EXPECT_TRUE(allocating.empty()) << "frames (index:allocations)" << list;
    }
  }
};

TEST_F(BattleFramesTest, ASkillPlayedAgainAllocatesNothingAFrame) {
  templates_["Skill_Demo_Battle"] = Shipped("skill_demo_battle/Skill_Demo_Battle.prefab.json");
  templates_["Effect_Demo_Bolt"] = Shipped("effect_demo_bolt/Effect_Demo_Bolt.prefab.json");
  templates_["Effect_Demo_Cast"] = Shipped("effect_demo_cast/Effect_Demo_Cast.prefab.json");
  templates_["Effect_Demo_Hit"] = Shipped("effect_demo_hit/Effect_Demo_Hit.prefab.json");
  PlayThriceAndCount("Skill_Demo_Battle", 400);
}

TEST_F(BattleFramesTest, CommandsSteeringTheCameraAndTheActorsAllocateNothingAFrame) {
  templates_["Skill_Steady"] = TimelineOf(
      "Skill_Steady", 100,
      {CmdOf("KyrelCmtCameraFocus", 0.0f, 3.0f, {{"FirstTime", 0.5}, {"ThirdTime", 0.5}, {"TargetPos", 1}}),
       CmdOf("KyrelCmtCameraShake", 0.0f, 3.0f, {{"Amplitude", 0.2}, {"Frequency", 5.0}}),
       CmdOf("KyrelCmtCameraScale", 0.0f, 3.0f, {{"Fov", 40.0}, {"FirstMotionDuration", 0.5}, {"LastMotionDuration", 0.5}}),
       CmdOf("KyrelCmtCameraRotate", 0.0f, 3.0f,
             {{"RotateType", 1}, {"m_kRotate", {0, 30, 0}}, {"m_eRotationAxis", 1}, {"m_eEffectNode", 1}, {"FirstTime", 0.5}, {"ThirdTime", 0.5}}),
       CmdOf("KyrelCmtCameraNearFar", 0.0f, 3.0f, {{"Distance", 2.0}, {"FirstTime", 0.5}, {"ThirdTime", 0.5}}),
       CmdOf("KyrelCmtTimeScale", 0.0f, 3.0f, {{"TimeScaleRate", 0.5}, {"FirstTime", 0.5}, {"ThirdTime", 0.5}}),
       CmdOf("KyrelCmtMove", 0.0f, 1.5f, {{"PosType", 1}, {"OffsetPos", {0, 0, 1.5}}}),
       CmdOf("KyrelCmtReturn", 1.5f, 3.0f),
       CmdOf("KyrelCmtTurnTo", 0.0f, 3.0f, {{"FirstTime", 0.5}, {"ThirdTime", 0.5}}),
       CmdOf("KyrelCmtRotate", 0.0f, 3.0f, {{"RotateSpeed", 30.0}}),
       CmdOf("KyrelCmtHideScene", 0.0f, 3.0f, {{"FadeTime", 0.5}}),
       CmdOf("KyrelCmtHideZorviks", 0.0f, 3.0f, {{"HideType", 4}}),
       CmdOf("KyrelCmtCameraFollow", 0.0f, 3.0f)});
  PlayThriceAndCount("Skill_Steady", 800);
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

}  // namespace
}  // namespace battle_test
