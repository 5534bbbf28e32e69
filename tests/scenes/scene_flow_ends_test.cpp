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
#include "ui/root/overlays/ui_fade_in_out_manager.h"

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

// A switch the scheduler refuses (the scene asked for is the current one, or
// another switch is under way) calls none of the functions handed to it:
// the scene flow's caller hears the refusal through its failed function at
// once, the scheduler's warning stays, and a switch under way ends with its
// own functions as before.
TEST_F(SceneFlowEnds, ASwitchTheSchedulerRefusesIsHeardAsAFailure) {
  const struct {
    const char* name;
    const char* first;  // what runs before the refused switch, as Lua text
    const char* warning;
    const char* reason;
    int current;
  } cases[] = {
      {"the current scene", "", "[SceneLoad] Scene(1) is the current scene.",
       "the scene scheduler started no switch to it", 1},
      {"a switch under way", "SceneFlow.Goto(SceneFlow.HOME, function() HOME = 'yes' end) ",
       "[SceneLoad] Scene(1) is loading... you can NOT go to the specified scene(1)",
       "another scene switch is under way", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_TRUE(GoTo("TOWN", "Scenes_Town", [] { return !S::IsBusy(); }));
    log.Clear();
    DoString(std::string("require('Base/SceneFlow') FINISHED = nil FAILED = nil HOME = nil ") + c.first +
             "SceneFlow.Goto(SceneFlow.TOWN, function() FINISHED = 'yes' end, function(reason) FAILED = reason end)");
    EXPECT_TRUE(log.Contains(c.warning));
    // The scheduler keeps the functions it holds (the refused call's, or
    // those of the switch under way).
    EXPECT_TRUE(S::Instance()->Core.FinishedCallback().IsAlive());
    EXPECT_EQ(GlobalText("FAILED"), c.reason);
    EXPECT_TRUE(log.Contains(std::string("[SceneFlow] scene 1 not entered: ") + c.reason));
    ASSERT_TRUE(Frames([] { return !S::IsBusy(); }, 1200));
    Frames([] { return false; }, 30);
    EXPECT_EQ(GlobalText("FINISHED"), "<nil>");
    EXPECT_EQ(GlobalText("FAILED"), c.reason);
    EXPECT_EQ(S::Instance()->Core.CurrentSceneId, c.current);
    if (c.current == 2) {
      EXPECT_EQ(GlobalText("HOME"), "yes");
    }
  }
}

// A fade length the scripts give the scheduler that no fade can last (of no
// number, below 0, endless, or past the switch's wait limit) is refused with
// an error line and the length set before stays: the next switch behind a
// fade darkens and brightens the screen in that length, not stood still for
// the wait limit on each side of it.
TEST_F(SceneFlowEnds, AFadeLengthNoFadeCanLastIsRefusedAndTheSwitchFadesAsBefore) {
  ASSERT_TRUE(GoTo("TOWN", "Scenes_Town", [] { return !S::IsBusy(); }));
  ASSERT_TRUE(GoTo("HOME", "Scenes_Home", [] { return !S::IsBusy(); }));
  ASSERT_TRUE(Frames([] { return !ui::UI_FadeInOut_Manager::IsExist(); }, 120));
  DoString("ClientFramework.SceneSchedulerNative.SetFadeDuration(0.5)");
  const struct {
    const char* lua;
    const char* shown;
  } cases[] = {{"math.huge", "inf"}, {"-math.huge", "-inf"}, {"0/0", "nan"}, {"-1", "-1"}, {"1e9", "1e+09"},
               {"61", "61"}};
  bool toTown = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lua);
    log.Clear();
    DoString(std::string("ClientFramework.SceneSchedulerNative.SetFadeDuration(") + c.lua + ")");
    EXPECT_TRUE(log.Contains(std::string("[SceneLoad] SetFadeDuration: ") + c.shown +
                             " s is no fade length (0 up to below 60 s); the fade keeps its 0.5 s"));
    EXPECT_FLOAT_EQ(S::Instance()->Core.FadeDuration, 0.5f);
    DoString("ClientFramework.SceneSchedulerNative.SetNeedLoading(true, true)");
    const char* flow = toTown ? "TOWN" : "HOME";
    const char* scene = toTown ? "Scenes_Town" : "Scenes_Home";
    toTown = !toTown;
    DoString(std::string("require('Base/SceneFlow') SceneFlow.Goto(SceneFlow.") + flow + ")");
    ASSERT_TRUE(S::IsBusy());
    EXPECT_TRUE(ui::UI_FadeInOut_Manager::IsExist());  // behind a fade
    // Half a second of fade-in (with the overlay's making), then the scene.
    int frames = 0;
    while (S::IsBusy() && frames < 120) {
      engine::Engine::Get().Step(1.0f / 60);
      ++frames;
    }
    EXPECT_FALSE(S::IsBusy());
    EXPECT_GE(frames, 25);
    EXPECT_EQ(Active(), scene);
    // Half a second of fade-out, and the overlay is gone.
    EXPECT_TRUE(Frames([] { return !ui::UI_FadeInOut_Manager::IsExist(); }, 60));
    EXPECT_FALSE(log.Contains("did not end within"));
  }
}

}  // namespace
