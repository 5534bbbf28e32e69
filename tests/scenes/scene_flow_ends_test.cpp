// The two ends of a switch that goes wrong, on the client's own road: the
// client booted on the shipped data, the scripts' scene flow (SceneFlow)
// going from the login scene into the town. A finished callback that raises
// leaves the town shown and current; scripts that never say ready leave the
// login scene current, and the scene flow hears why.
#include <gtest/gtest.h>

#include <string>

#include "engine/objects/scene.h"
#include "engine/render/camera.h"
#include "net/net_test_support.h"
#include "scenes/scene_scheduler_native.h"
#include "scenes/scene_waits.h"
#include "support/booted_client.h"

namespace {

using S = scenes::SceneSchedulerNative;

class SceneFlowEnds : public test_support::BootedClient {
 protected:
  static std::string Active() { return engine::SceneManager::GetActiveScene().name(); }
  static bool Loaded(const std::string& scene) { return engine::SceneManager::GetSceneByName(scene).isLoaded(); }
  std::string GlobalText(const std::string& name) {
    lua::Value v = Lua()->GetGlobal(name);
    return v.IsNil() ? "<nil>" : v.AsString();
  }

  nettest::SafeLog log;
};

TEST_F(SceneFlowEnds, AFinishedCallbackThatRaisesLeavesTheTownShownAndCurrent) {
  DoString("require('Base/SceneFlow') SceneFlow.Goto(SceneFlow.TOWN, function() error('finished boom') end)");
  ASSERT_TRUE(Frames([] { return !S::IsBusy(); }, 1200));
  EXPECT_TRUE(log.Contains("finished boom"));
  EXPECT_TRUE(log.Contains("[SceneLoad] the finished callback raised; the switch to scene(1) stands and scene(1) is "
                           "current"));
  // The scene flow had unloaded the login scene before the raise: the town
  // is the world the player sees.
  EXPECT_EQ(S::Instance()->Core.CurrentSceneId, 1);
  EXPECT_EQ(Active(), "Scenes_Town");
  EXPECT_FALSE(Loaded("Scenes_Login"));
  EXPECT_NE(engine::Camera::main(), nullptr);
  EXPECT_FALSE(log.Contains("[SceneFlow] scene 1 not entered"));
  EXPECT_EQ(GlobalText("FAILED"), "<nil>");
}

TEST_F(SceneFlowEnds, ScriptsThatNeverSayReadyEndTheSwitchAsAFailureAndHearIt) {
  scenes::SetWaitTimeLimit(1.0f);
  DoString(
      "require('Base/SceneFlow') SceneFlow.Preloaded = function() return false end "
      "SceneFlow.Goto(SceneFlow.TOWN, function() FINISHED = 'yes' end, function(reason) FAILED = reason end)");
  ASSERT_TRUE(S::IsBusy());
  ASSERT_TRUE(Frames([] { return !S::IsBusy(); }, 1200));
  EXPECT_EQ(GlobalText("FAILED"), "the check-loading function did not end within 1 s");
  EXPECT_EQ(GlobalText("FINISHED"), "<nil>");
  EXPECT_TRUE(log.Contains("[SceneLoad] the check-loading function did not end within 1 s; the switch to scene(1) "
                           "ends there and scene(0) stays current"));
  EXPECT_TRUE(log.Contains("[SceneFlow] scene 1 not entered: the check-loading function did not end within 1 s"));
  // The login scene the player came from is still the one shown.
  EXPECT_EQ(S::Instance()->Core.CurrentSceneId, 0);
  EXPECT_EQ(Active(), "Scenes_Login");
  EXPECT_TRUE(Loaded("Scenes_Login"));
}

}  // namespace
