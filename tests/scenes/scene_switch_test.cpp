// Whole scene switches on real scene bundles, traced from the scripts'
// callbacks (with the scheduler's busy, loading and collecting flags at
// each call) and frame by frame: a switch without waits inside Goto, the
// loading scene with its panel and the progress rising to one, the fade,
// the check-loading function and its weight, preload groups, refusals,
// Clear in the middle of a switch, failing script callbacks, missing main
// scenes and scenes, and the time limits of the waits.
#include <algorithm>
#include <filesystem>

#include "engine/ui/graphics.h"
#include "scenes/scene_scheduler_core.h"
#include "scheduler_fixture.h"
#include "ui/root/overlays/ui_fade_in_out_update.h"

namespace scenes_test {
namespace {

using scenes::LoadingManager;
using scenes::SceneSchedulerCore;
using ui::UI_FadeInOut_Manager;

class SceneSwitchTest : public SchedulerFixture {
 protected:
  // Goes to the id and steps until the scheduler is free again.
  void GotoAndSettle(int id, const std::string& tag, int maxFrames = 200) {
    ASSERT_TRUE(Goto(id, tag));
    ASSERT_TRUE(StepUntil([this] { return Idle(); }, maxFrames));
  }
  bool ErrorFree() { return log_.Count(engine::LogType::Error) == 0; }
  // A fresh world whose waits end after one second, scene 2 (Scenes_C)
  // current, scene 1 (Scenes_B) declared, the trace and the log cleared.
  void FreshAtCWithALimitOfOneSecond() {
    TearDown();
    SetUp();
    scenes::SetWaitTimeLimit(1.0f);
    Declare(2, {"Scenes_C"});
    GotoAndSettle(2, "c");
    Trace();
    Declare(1, {"Scenes_B"});
    log_.Clear();
  }
};

TEST_F(SceneSwitchTest, ASwitchWithNothingToWaitForRunsWholeInsideGoto) {
  Declare(1, {"Scenes_B"});
  Declare(2, {"Scenes_C"});
  GotoAndSettle(1, "b");
  GotoAndSettle(2, "c");
  Trace();
  // Both scenes are loaded now, no check function, no transition kept.
  ASSERT_TRUE(Goto(1, "back"));
  EXPECT_EQ(Trace(), "back.loaded BL-|back.finished B--");
  EXPECT_TRUE(Idle());
  EXPECT_EQ(Core().CurrentSceneId, 1);
  EXPECT_EQ(ActiveScene(), "Scenes_B");
  EXPECT_TRUE(Shown("Scenes_B", "B_Root"));
  EXPECT_FALSE(Shown("Scenes_C", "C_Root"));
  EXPECT_TRUE(Loaded("Scenes_C"));  // a switch hides, it never unloads
  EXPECT_FALSE(Loaded(LoadingManager::kTransitionSceneName));
  EXPECT_FALSE(UI_FadeInOut_Manager::IsExist());
  EXPECT_FALSE(PanelOpen());
  // The callbacks are released once the switch is over.
  EXPECT_FALSE(Core().LoadedCallback());
  EXPECT_FALSE(Core().FinishedCallback());
  EXPECT_TRUE(ErrorFree());
}

TEST_F(SceneSwitchTest, TheFirstSwitchLoadsTheTownBehindTheLoadingSceneWithTheProgressRisingToOne) {
  engine::SceneManager::SetLoadBudget(16);  // the town's 112 objects over several frames
  Declare(1, {"Scenes_Town"});
  EXPECT_FLOAT_EQ(S::GetLoadProgress(), 1.0f);  // nothing loaded, nothing to wait for
  ASSERT_TRUE(Goto(1, "town"));
  // The first step ran inside Goto: busy and loading, on the transition scene.
  EXPECT_TRUE(S::IsBusy());
  EXPECT_TRUE(S::IsInLoading());
  EXPECT_EQ(ActiveScene(), LoadingManager::kTransitionSceneName);
  EXPECT_EQ(Core().CurrentSceneId, 0);
  struct Frame {
    float progress;
    bool panel;
    std::string active;
  };
  std::vector<Frame> frames;
  for (int i = 0; i < 200 && !Idle(); ++i) {
    Step();
    frames.push_back({S::GetLoadProgress(), PanelOpen(), ActiveScene()});
  }
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Trace(), "panel.Awake|town.loaded BL-|town.finished B--|panel.Close");
  // The panel is up while the town loads, on the transition scene.
  ASSERT_GE(frames.size(), 6u);
  const auto firstPanel = std::find_if(frames.begin(), frames.end(), [](const Frame& f) { return f.panel; });
  ASSERT_NE(firstPanel, frames.end());
  for (auto f = firstPanel; f + 1 != frames.end(); ++f) {
    EXPECT_TRUE(f->panel);
    EXPECT_EQ(f->active, LoadingManager::kTransitionSceneName);
  }
  // The progress never falls, moves in several steps and ends at one.
  int rises = 0;
  for (std::size_t i = 1; i < frames.size(); ++i) {
    EXPECT_GE(frames[i].progress, frames[i - 1].progress);
    rises += frames[i].progress > frames[i - 1].progress ? 1 : 0;
  }
  EXPECT_GE(rises, 4);
  EXPECT_LT(frames.front().progress, 0.5f);
  EXPECT_FLOAT_EQ(frames.back().progress, 1.0f);
  EXPECT_GT(Global("PANEL_UPDATES").AsNumber(), 0.0);
  // The end: the town shown and active, the transition gone.
  EXPECT_EQ(Core().CurrentSceneId, 1);
  EXPECT_EQ(ActiveScene(), "Scenes_Town");
  EXPECT_TRUE(Shown("Scenes_Town", "Town"));
  EXPECT_FALSE(Loaded(LoadingManager::kTransitionSceneName));
  EXPECT_FALSE(PanelOpen());
  EXPECT_EQ(LoadingManager::LoadingPanel(), nullptr);
  EXPECT_NE(S::Find("Square/Fountain/Water"), nullptr);
  EXPECT_TRUE(ErrorFree());
}

TEST_F(SceneSwitchTest, ALoadedTargetWithTheTransitionKeptFadesAndTheSwitchEndsDuringTheFadeOut) {
  Declare(1, {"Scenes_B"});
  Declare(2, {"Scenes_C"});
  GotoAndSettle(1, "b");
  GotoAndSettle(2, "c");
  Trace();
  S::SetNeedLoading(true, true);
  S::SetFadeDuration(0.5f);
  ASSERT_TRUE(Goto(1, "fade"));
  EXPECT_TRUE(S::IsBusy());
  EXPECT_TRUE(UI_FadeInOut_Manager::IsExist());  // a fade, not the loading scene
  EXPECT_EQ(ActiveScene(), "Scenes_C");
  EXPECT_FALSE(Loaded(LoadingManager::kTransitionSceneName));
  int frames = 0;
  while (!Idle() && frames < 100) {
    EXPECT_EQ(Trace(), "");  // nothing is called back before the screen is black
    Step();
    ++frames;
  }
  ASSERT_TRUE(Idle());
  EXPECT_GE(frames, 5);  // at least the fade-in's half second
  EXPECT_EQ(Trace(), "fade.loaded BL-|fade.finished B--");
  EXPECT_EQ(ActiveScene(), "Scenes_B");
  // The fade-out is still running when the switch is over; then the overlay closes.
  EXPECT_TRUE(UI_FadeInOut_Manager::IsExist());
  ASSERT_TRUE(StepUntil([] { return !UI_FadeInOut_Manager::IsExist(); }, 30));
  EXPECT_FALSE(PanelOpen());
  EXPECT_TRUE(ErrorFree());
}

// The fade of a switch lasts its duration on the player's clock, whatever
// the game's time scale: a switch asked for while the game is paused (a
// menu over a battle) or slowed does not stand still behind its fade until
// the wait limit, nor behind a black screen after it, and one asked for in
// a sped-up game still fades.
TEST_F(SceneSwitchTest, AFadeLastsItsDurationWhateverTheTimeScale) {
  struct Case {
    float timeScale;
    int minFrames, maxFrames;  // frames of 0.1 s until the switch is over
  } cases[] = {{1.0f, 5, 10}, {0.0f, 0, 10}, {0.1f, 5, 10}, {4.0f, 5, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE("time scale " + std::to_string(c.timeScale));
    TearDown();
    SetUp();
    Declare(1, {"Scenes_B"});
    Declare(2, {"Scenes_C"});
    GotoAndSettle(1, "b");
    GotoAndSettle(2, "c");
    Trace();
    S::SetNeedLoading(true, true);
    S::SetFadeDuration(0.5f);
    engine::Time::SetTimeScale(c.timeScale);
    ASSERT_TRUE(Goto(1, "fade"));
    int frames = 0;
    while (!Idle() && frames < 100) {
      Step();
      ++frames;
    }
    EXPECT_GE(frames, c.minFrames);
    EXPECT_LE(frames, c.maxFrames);
    EXPECT_EQ(Trace(), "fade.loaded BL-|fade.finished B--");
    EXPECT_EQ(ActiveScene(), "Scenes_B");
    // The fade-out takes the screen back as soon.
    EXPECT_TRUE(StepUntil([] { return !UI_FadeInOut_Manager::IsExist(); }, c.maxFrames + 2));
    EXPECT_TRUE(ErrorFree());
    engine::Time::SetTimeScale(1.0f);
  }
}

TEST_F(SceneSwitchTest, TheCheckLoadingFunctionHoldsTheSwitchAndWeighsItsWaitIntoTheProgress) {
  Declare(1, {"Scenes_B"});
  Declare(2, {"Scenes_C"});
  GotoAndSettle(1, "b");
  GotoAndSettle(2, "c");
  Trace();
  // Answers false to its first 30 questions: the one at the start and 29
  // polls; the 30th poll is true.
  ASSERT_TRUE(Run(R"(
    ASKED = 0
    PROGRESS = {}
    function Check(args)
      ASKED = ASKED + 1
      ARG = args[1]
      if ASKED > 1 then PROGRESS[#PROGRESS + 1] = S.GetLoadProgress() end
      return ASKED > 30
    end
  )"));
  S::SetNeedLoading(true, true);  // the transition is put up although the set is loaded
  ASSERT_TRUE(Goto(1, "check", "Check", 0.2f));
  EXPECT_EQ(Global("ASKED").AsNumber(), 2.0);  // at the start, and the routine's first poll at once
  // The set is loaded but the scripts are not ready: the loading scene, not a fade,
  // and the group load runs (with nothing to load).
  EXPECT_EQ(ActiveScene(), LoadingManager::kTransitionSceneName);
  ASSERT_TRUE(StepUntil([this] { return Idle(); }));
  EXPECT_EQ(Global("ASKED").AsNumber(), 31.0);
  EXPECT_EQ(Global("ARG").AsString(), "");  // one argument: an array holding an empty string
  EXPECT_EQ(Core().CheckLoadingFrames(), 30);
  // After n polls: (1 - 0.2) + 0.2 * (1 - 30 / (n + 30)); 30 polls give 0.9.
  EXPECT_NEAR(S::GetLoadProgress(), 0.9f, 1e-6f);
  lua::LuaTable seen = Global("PROGRESS").AsTable();
  ASSERT_EQ(seen.Length(), 30u);
  for (int n = 1; n <= 30; ++n) {
    const float expected = 0.8f + 0.2f * (1.0f - 30.0f / (static_cast<float>(n) + 30.0f));
    EXPECT_NEAR(seen.Get<double>(n), expected, 1e-6) << n;
  }
  EXPECT_EQ(Trace(), "panel.Awake|check.loaded BL-|check.finished B--|panel.Close");
  EXPECT_FALSE(Core().CheckLoadingFunction());
  EXPECT_TRUE(ErrorFree());
}

// The check-loading function is asked with an array holding an empty
// string, each time: what one call writes into its argument reaches no
// later call, in this switch or the next.
TEST_F(SceneSwitchTest, EachQuestionToTheCheckLoadingFunctionGetsAnArrayOfOneEmptyString) {
  Declare(1, {"Scenes_B"});
  Declare(2, {"Scenes_C"});
  ASSERT_TRUE(Run(R"(
    SEEN = {}
    ASKED = 0
    function Scribble(args)
      ASKED = ASKED + 1
      local keys = 0
      for _ in pairs(args) do keys = keys + 1 end
      SEEN[#SEEN + 1] = string.format("%s/%d/%s", tostring(args[1]), keys, tostring(getmetatable(args)))
      args[1] = "scribbled"
      args[2] = "more"
      args.note = true
      setmetatable(args, {})
      return ASKED % 4 == 0
    end
  )"));
  GotoAndSettle(1, "one");
  ASSERT_TRUE(Run("S.Goto(2, Loaded('two'), Finished('two'), Scribble, 0, Failed('two'))"));
  ASSERT_TRUE(StepUntil([this] { return Idle(); }));
  ASSERT_TRUE(Run("S.Goto(1, Loaded('three'), Finished('three'), Scribble, 0, Failed('three'))"));
  ASSERT_TRUE(StepUntil([this] { return Idle(); }));
  EXPECT_EQ(Core().CurrentSceneId, 1);
  lua::LuaTable seen = Global("SEEN").AsTable();
  ASSERT_EQ(seen.Length(), 8u);
  for (std::size_t i = 1; i <= seen.Length(); ++i) EXPECT_EQ(seen.Get<std::string>(i), "/1/nil") << "question " << i;
}

// The weight a script hands to Goto shares the progress between the loads
// and the wait: whatever the script passes, the loading screen's progress
// stays between 0 and 1 and never falls while the scenes load and the
// scripts are waited for.
TEST_F(SceneSwitchTest, AWeightOutsideZeroToOneKeepsTheProgressBetweenZeroAndOneAndRising) {
  struct Case {
    const char* weight;  // as the script writes it
    float held;          // the weight the switch uses
  } cases[] = {{"1.5", 1.0f}, {"-0.5", 0.0f}, {"0/0", 0.0f}, {"1e30", 1.0f}, {"-1/0", 0.0f}, {"0.25", 0.25f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.weight);
    TearDown();
    SetUp();
    log_.Clear();
    engine::SceneManager::SetLoadBudget(4);  // Big's 48 objects over several frames
    Declare(1, {"Scenes_Big"});
    ASSERT_TRUE(Run("POLLS = 0; function Check() POLLS = POLLS + 1; return POLLS > 10 end"));
    ASSERT_TRUE(Run("S.Goto(1, Loaded('w'), Finished('w'), Check, " + std::string(c.weight) + ", Failed('w'))"));
    EXPECT_FLOAT_EQ(Core().CheckLoadingWeight(), c.held);
    // A weight held is said so.
    EXPECT_EQ(log_.Contains(engine::LogType::Warning, "check-loading weight"), std::string(c.weight) != "0.25");
    std::vector<float> seen{S::GetLoadProgress()};
    for (int i = 0; i < 200 && !Idle(); ++i) {
      Step();
      seen.push_back(S::GetLoadProgress());
    }
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Core().CurrentSceneId, 1);
    ASSERT_GE(seen.size(), 5u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
      EXPECT_GE(seen[i], 0.0f) << "frame " << i;
      EXPECT_LE(seen[i], 1.0f) << "frame " << i;
      if (i) {
        EXPECT_GE(seen[i], seen[i - 1]) << "frame " << i;
      }
    }
  }
}

TEST_F(SceneSwitchTest, PreloadGroupsAndTheGroupLeftLoadWithEverySwitchAndStayHidden) {
  Declare(1, {"Scenes_B"});
  Declare(2, {"Scenes_C"});
  Declare(3, {"Scenes_A"});
  S::SetPreloadScene(3);
  S::SetPreloadScene(99);  // undeclared: nothing
  GotoAndSettle(1, "b");
  EXPECT_TRUE(Loaded("Scenes_A"));
  EXPECT_FALSE(Shown("Scenes_A", "A_Root"));
  EXPECT_TRUE(Shown("Scenes_B", "B_Root"));
  EXPECT_FALSE(Loaded("Scenes_C"));
  std::vector<std::string> set;
  for (const auto& l : Core().LoadSet()->Loaders()) set.push_back(l->SceneName());
  EXPECT_EQ(set, (std::vector<std::string>{"Scenes_B", "Scenes_A"}));  // the target's first, then the preloads
  GotoAndSettle(2, "c");
  set.clear();
  for (const auto& l : Core().LoadSet()->Loaders()) set.push_back(l->SceneName());
  EXPECT_EQ(set, (std::vector<std::string>{"Scenes_B", "Scenes_C", "Scenes_A"}));
  EXPECT_FALSE(Shown("Scenes_B", "B_Root"));
  EXPECT_TRUE(Shown("Scenes_C", "C_Root"));
  // The current group cleared: its scenes go, the id stays current, and the
  // next switch loads them again (hidden) as the group being left.
  S::ClearScene(2);
  EXPECT_FALSE(Loaded("Scenes_C"));
  EXPECT_EQ(Core().CurrentSceneId, 2);
  ASSERT_TRUE(Goto(2, "again"));
  EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "[SceneLoad] Scene(2) is the current scene."));
  GotoAndSettle(1, "b2");
  EXPECT_TRUE(Loaded("Scenes_C"));
  EXPECT_FALSE(Shown("Scenes_C", "C_Root"));
  EXPECT_TRUE(Shown("Scenes_B", "B_Root"));
  EXPECT_TRUE(ErrorFree());
}

// The scripts clear the group a switch is building (a script of the loading
// screen, a message from the server): the scene the engine was building
// goes once built, with the hold on its bundle, and the switch to the
// cleared group fails and says so, in place of entering a group the scripts
// cleared, its scene standing with no hold on its bundle.
TEST_F(SceneSwitchTest, AGroupClearedWhileItsSceneIsBuiltIsNotEntered) {
  engine::SceneManager::SetLoadBudget(4);  // Big's 48 objects over several frames
  Declare(1, {"Scenes_Big"});
  Trace();
  ASSERT_TRUE(Goto(1, "big"));
  auto loader = [this]() -> const scenes::SceneLoader* {
    for (const auto& l : Core().LoadSet()->Loaders())
      if (l->SceneName() == "Scenes_Big") return l.get();
    return nullptr;
  };
  ASSERT_TRUE(StepUntil([&] { return loader() && loader()->LoadOperation() != nullptr; }));
  Step();
  ASSERT_FALSE(Loaded("Scenes_Big"));
  ASSERT_TRUE(Run("S.ClearScene(1)"));
  ASSERT_TRUE(StepUntil([this] { return Idle(); }));
  Step(10);
  EXPECT_FALSE(Loaded("Scenes_Big")) << "the cleared group's scene stands";
  EXPECT_NE(Core().CurrentSceneId, 1);
  const std::string trace = Trace();
  EXPECT_NE(trace.find("big.failed"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("big.finished"), std::string::npos) << trace;
  // Asked for again, the group loads and is entered as any other.
  GotoAndSettle(1, "again");
  EXPECT_TRUE(Loaded("Scenes_Big"));
  EXPECT_EQ(Core().CurrentSceneId, 1);
  EXPECT_NE(Trace().find("again.finished"), std::string::npos);
}

// The scripts add a scene to the group a switch is going to, while that
// switch runs (from its loaded callback, or between its frames): the group
// is entered whole, the scene that joined loaded with it.
TEST_F(SceneSwitchTest, ASceneAddedToTheTargetGroupDuringItsSwitchIsEnteredWithIt) {
  struct Case {
    const char* name;
    const char* loaded;  // the loaded callback, as Lua text
    bool addBetweenFrames;
  } cases[] = {
      {"from the loaded callback", "function() Note('t.loaded') S.AddScene(1, 'Scenes_A') end", false},
      {"between the switch's frames", "Loaded('t')", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Declare(2, {"Scenes_C"});
    GotoAndSettle(2, "c");
    Declare(1, {"Scenes_B"});
    Trace();
    log_.Clear();
    ASSERT_TRUE(Run(std::string("S.Goto(1, ") + c.loaded + ", Finished('t'), nil, 0, Failed('t'))"));
    ASSERT_TRUE(S::IsBusy()) << "the transition holds the switch";
    if (c.addBetweenFrames) { ASSERT_TRUE(Run("S.AddScene(1, 'Scenes_A')")); }
    ASSERT_TRUE(StepUntil([this] { return Idle(); }));
    const std::string trace = Trace();
    EXPECT_NE(trace.find("t.finished"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("t.failed"), std::string::npos) << trace;
    EXPECT_EQ(Core().CurrentSceneId, 1);
    EXPECT_EQ(ActiveScene(), "Scenes_B");
    EXPECT_TRUE(Loaded("Scenes_A"));
    EXPECT_TRUE(Shown("Scenes_A", "A_Root"));
    EXPECT_TRUE(Shown("Scenes_B", "B_Root"));
    EXPECT_FALSE(Shown("Scenes_C", "C_Root"));
    EXPECT_TRUE(ErrorFree());
    // Left again, the group's scenes are hidden with it.
    GotoAndSettle(2, "back");
    EXPECT_FALSE(Shown("Scenes_A", "A_Root"));
    EXPECT_FALSE(Shown("Scenes_B", "B_Root"));
    EXPECT_TRUE(Shown("Scenes_C", "C_Root"));
  }
}

TEST_F(SceneSwitchTest, RefusedGotos) {
  Declare(3, {"Scenes_B"});
  Declare(7, {"Scenes_C"});
  // An undefined target: an error line, the scripts hear it and the
  // scheduler stays free.
  ASSERT_TRUE(Goto(5, "undefined"));
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[SceneLoad] to-scene(5) is undefined"));
  EXPECT_EQ(Trace(), "undefined.failed --- to-scene(5) is undefined");
  EXPECT_TRUE(Idle());
  // No scene is current: 0 is refused as the current scene.
  ASSERT_TRUE(Goto(0, "zero"));
  EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "[SceneLoad] Scene(0) is the current scene."));
  GotoAndSettle(3, "three");
  Trace();
  // Busy: refused, and the running switch keeps its own callbacks.
  ASSERT_TRUE(Goto(7, "seven"));
  ASSERT_TRUE(Run("S.Goto(3, Loaded('refused'), Finished('refused'), nil, 0)"));
  EXPECT_TRUE(log_.Contains(engine::LogType::Warning,
                            "[SceneLoad] Scene(3) is loading... you can NOT go to the specified scene(3)"));
  ASSERT_TRUE(StepUntil([this] { return Idle(); }));
  EXPECT_EQ(Trace(), "panel.Awake|seven.loaded BL-|seven.finished B--|panel.Close");
  EXPECT_EQ(Core().CurrentSceneId, 7);
  // A Goto from the finished callback is refused as busy, with the old id.
  log_.Clear();
  ASSERT_TRUE(Run("S.Goto(3, Loaded('back'), function() S.Goto(7, nil, nil, nil, 0); Note('tried') end, nil, 0)"));
  ASSERT_TRUE(StepUntil([this] { return Idle(); }));
  EXPECT_EQ(Trace(), "back.loaded BL-|tried");
  EXPECT_TRUE(log_.Contains(engine::LogType::Warning,
                            "[SceneLoad] Scene(7) is loading... you can NOT go to the specified scene(7)"));
  EXPECT_EQ(Core().CurrentSceneId, 3);
  // The current id: a warning, no callback.
  ASSERT_TRUE(Goto(3, "current"));
  EXPECT_EQ(Trace(), "");
  EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "[SceneLoad] Scene(3) is the current scene."));
}

TEST_F(SceneSwitchTest, ClearInTheMiddleOfASwitchResetsEveryFlagAndTheNextSwitchCleansUp) {
  Declare(1, {"Scenes_Town"});
  S::SetForceGC(true);  // under the low-memory policy: this switch collects
  engine::SceneManager::SetLoadBudget(16);
  ASSERT_TRUE(Goto(1, "town"));
  ASSERT_TRUE(StepUntil([] { return PanelOpen(); }));
  Step();
  ASSERT_TRUE(S::IsBusy());
  ASSERT_TRUE(S::IsInLoading());
  ASSERT_TRUE(S::IsGCInThisLoading());
  S::ClearScene();
  EXPECT_FALSE(S::IsBusy());
  EXPECT_FALSE(S::IsInLoading());
  EXPECT_FALSE(S::IsGCInThisLoading());
  EXPECT_EQ(Core().CurrentSceneId, 0);
  EXPECT_EQ(Core().GroupCount(), 0u);
  EXPECT_EQ(Core().LoaderCount(), 0u);
  EXPECT_FALSE(PanelOpen());
  EXPECT_EQ(ActiveScene(), SceneSchedulerCore::TempSceneName);
  EXPECT_TRUE(SceneSchedulerCore::TempSceneCreated);
  // The transition scene of the switch cut off stays until the next switch.
  EXPECT_TRUE(Loaded(LoadingManager::kTransitionSceneName));
  Step(10);
  EXPECT_FALSE(Loaded("Scenes_Town"));  // a load cut off leaves no scene behind
  EXPECT_EQ(Trace(), "panel.Awake|panel.Close");  // no callback of the switch ran
  // A second Clear finds the stand-by scene and keeps it.
  S::ClearScene();
  EXPECT_EQ(engine::SceneManager::sceneCount(), 3);  // the first scene, the transition, the stand-by
  // The next switch.
  Declare(2, {"Scenes_B"});
  GotoAndSettle(2, "b");
  EXPECT_EQ(Trace(), "panel.Awake|b.loaded BLG|b.finished B--|panel.Close");
  EXPECT_EQ(ActiveScene(), "Scenes_B");
  EXPECT_FALSE(Loaded(SceneSchedulerCore::TempSceneName));
  EXPECT_FALSE(SceneSchedulerCore::TempSceneCreated);
  EXPECT_FALSE(Loaded(LoadingManager::kTransitionSceneName));
  EXPECT_EQ(engine::SceneManager::sceneCount(), 2);
  EXPECT_TRUE(ErrorFree());
}

TEST_F(SceneSwitchTest, AClearFromTheSwitchsOwnCallbackEndsItThere) {
  struct Case {
    const char* name;
    const char* gotoCall;
    const char* trace;
  } cases[] = {
      {"from the loaded callback", "S.Goto(1, function() Note('loaded'); S.ClearScene() end, Finished('t'), nil, 0)",
       "panel.Awake|loaded|panel.Close"},
      {"from the check-loading function",
       "S.Goto(1, Loaded('t'), Finished('t'), function() CALLS = (CALLS or 0) + 1; if CALLS == 2 then S.ClearScene() end "
       "return false end, 0)",
       "panel.Awake|t.loaded BL-|panel.Close"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Declare(1, {"Scenes_B"});
    ASSERT_TRUE(Run(c.gotoCall));
    Step(20);
    EXPECT_TRUE(Idle());
    EXPECT_FALSE(S::IsGCInThisLoading());
    EXPECT_EQ(Core().CurrentSceneId, 0);
    EXPECT_EQ(Core().GroupCount(), 0u);
    EXPECT_EQ(Trace(), c.trace);  // nothing of the switch after the Clear
    EXPECT_TRUE(ErrorFree());
    // The scheduler takes the next switch.
    Declare(2, {"Scenes_C"});
    GotoAndSettle(2, "next");
    EXPECT_EQ(ActiveScene(), "Scenes_C");
  }
}

// A check-loading function that clears everything, starts the switch the
// scripts want now and then raises: the raise belongs to the switch it cut
// off, and the switch it started ends on its own scripts' answers.
TEST_F(SceneSwitchTest, ARaiseFromACheckThatClearedAndWentOnBelongsToTheSwitchItCutOff) {
  Declare(1, {"Scenes_B"});
  ASSERT_TRUE(Run(R"(
    NEXT_POLLS = 0
    function NextCheck() NEXT_POLLS = NEXT_POLLS + 1; return NEXT_POLLS > 3 end
    CALLS = 0
    function Kicked()
      CALLS = CALLS + 1
      if CALLS < 2 then return false end
      S.ClearScene()
      S.AddScene(2, 'Scenes_C')
      S.SetMainScene(2, 'Scenes_C')
      S.Goto(2, Loaded('next'), Finished('next'), NextCheck, 0, Failed('next'))
      error('the session is gone')
    end
  )"));
  ASSERT_TRUE(Run("S.Goto(1, Loaded('cut'), Finished('cut'), Kicked, 0, Failed('cut'))"));
  ASSERT_TRUE(StepUntil([this] { return Idle(); }));
  EXPECT_EQ(Core().CurrentSceneId, 2);
  EXPECT_EQ(ActiveScene(), "Scenes_C");
  const std::string trace = Trace();
  EXPECT_NE(trace.find("next.finished B--"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("next.failed"), std::string::npos) << trace;
  // The switch cut off ends there: neither finished nor failed.
  EXPECT_EQ(trace.find("cut.finished"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("cut.failed"), std::string::npos) << trace;
}

// The outcome of a switch is settled before its finished callback: a
// script function of the switch that raises before then, or a check-loading
// function that never says ready, fails the switch and the scripts hear why;
// a finished callback that raises is logged and the switch stands.
TEST_F(SceneSwitchTest, EachFailureEndSettlesTheSwitchAndLeavesTheSchedulerFree) {
  struct Case {
    const char* name;
    std::string gotoCall;
    const char* errorLine;
    const char* trace;
    bool stands;  // the target is shown and current after all
  } cases[] = {
      {"the loaded callback raises",
       "S.Goto(1, function() error('loaded boom') end, Finished('t'), nil, 0, Failed('t'))",
       "[SceneLoad] the loaded callback raised; the switch to scene(1) ends there and scene(2) stays current",
       "panel.Awake|t.failed --- the loaded callback raised|panel.Close", false},
      {"the finished callback raises",
       "S.Goto(1, Loaded('t'), function() Note('t.finished ' .. Flags()) error('finished boom') end, nil, 0, "
       "Failed('t'))",
       "[SceneLoad] the finished callback raised; the switch to scene(1) stands and scene(1) is current",
       "panel.Awake|t.loaded BL-|t.finished B--|panel.Close", true},
      {"the check-loading function raises at once",
       "S.Goto(1, Loaded('t'), Finished('t'), function() error('check boom') end, 0.5, Failed('t'))",
       "[SceneLoad] the check-loading function raised; the switch to scene(1) ends there and scene(2) stays current",
       "t.failed --- the check-loading function raised", false},
      {"the check-loading function raises while the switch waits for it",
       "S.Goto(1, Loaded('t'), Finished('t'), function() CHECKS = (CHECKS or 0) + 1 "
       "if CHECKS == 1 then return false end error('check boom') end, 0.5, Failed('t'))",
       "[SceneLoad] the check-loading function raised; the switch to scene(1) ends there and scene(2) stays current",
       "panel.Awake|t.loaded BL-|t.failed --- the check-loading function raised|panel.Close", false},
      {"the check-loading function never answers true",
       "S.Goto(1, Loaded('t'), Finished('t'), function() return false end, 0.5, Failed('t'))",
       "[SceneLoad] the check-loading function did not end within 1 s; the switch to scene(1) ends there and "
       "scene(2) stays current",
       "panel.Awake|t.loaded BL-|t.failed --- the check-loading function did not end within 1 s|panel.Close", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(FreshAtCWithALimitOfOneSecond());
    ASSERT_TRUE(Run(c.gotoCall));
    ASSERT_TRUE(StepUntil([this] { return Idle(); }));
    Step(5);  // the transition comes down
    // One error line of the switch's own, after the script's error if one raised.
    const bool raised = std::string(c.name).find("raises") != std::string::npos;
    EXPECT_EQ(log_.Contains(engine::LogType::Error, "boom"), raised);
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, c.errorLine));
    EXPECT_EQ(log_.Count(engine::LogType::Error), raised ? 2u : 1u);
    EXPECT_EQ(Trace(), c.trace);
    EXPECT_FALSE(S::IsGCInThisLoading());
    EXPECT_FALSE(PanelOpen());
    EXPECT_FALSE(Core().LoadedCallback());
    EXPECT_FALSE(Core().FinishedCallback());
    EXPECT_FALSE(Core().CheckLoadingFunction());
    EXPECT_FALSE(Core().FailedCallback());
    // Shown, active and current: the target when the switch stands, else
    // the scene left, shown and active again.
    const int current = c.stands ? 1 : 2;
    EXPECT_EQ(Core().CurrentSceneId, current);
    EXPECT_EQ(ActiveScene(), c.stands ? "Scenes_B" : "Scenes_C");
    EXPECT_EQ(Shown("Scenes_B", "B_Root"), c.stands);
    EXPECT_EQ(Shown("Scenes_C", "C_Root"), !c.stands);
    // The scheduler takes the next switch; after a failure going to the same
    // id again is a new switch, not the current scene.
    const int next = c.stands ? 2 : 1;
    GotoAndSettle(next, "again");
    EXPECT_NE(Trace().find("again.finished B--"), std::string::npos);
    EXPECT_EQ(Core().CurrentSceneId, next);
    EXPECT_EQ(ActiveScene(), next == 1 ? "Scenes_B" : "Scenes_C");
  }
}

TEST_F(SceneSwitchTest, ATargetWithoutAMainSceneOrWithAMissingSceneEndsAsAFailure) {
  struct Case {
    const char* name;
    std::function<void()> declare;
    const char* reason;
  } cases[] = {
      {"no main scene", [] { S::AddScene(1, "Scenes_B"); }, "scene(1) has no main scene (SetMainScene)"},
      {"a scene nothing provides", [] { S::AddScene(1, "Scenes_Nowhere"); S::SetMainScene(1, "Scenes_Nowhere"); },
       "the main scene Scenes_Nowhere of scene(1) is not loaded"},
      {"a scene besides the main one that nothing provides",
       [] {
         S::AddScene(1, "Scenes_B");
         S::AddScene(1, "Scenes_Nowhere");
         S::SetMainScene(1, "Scenes_B");
       },
       "the scene Scenes_Nowhere of scene(1) is not loaded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Declare(2, {"Scenes_C"});
    GotoAndSettle(2, "c");
    Trace();
    c.declare();
    GotoAndSettle(1, "t", 40);
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, std::string("[SceneLoad] ") + c.reason +
                                                          "; the switch to scene(1) ends there and scene(2) stays current"));
    EXPECT_EQ(Trace(), std::string("panel.Awake|t.loaded BL-|t.failed --- ") + c.reason + "|panel.Close");
    EXPECT_EQ(Core().CurrentSceneId, 2);
    EXPECT_EQ(ActiveScene(), "Scenes_C");
    EXPECT_TRUE(Shown("Scenes_C", "C_Root"));
    EXPECT_FALSE(Shown("Scenes_B", "B_Root"));
    Declare(3, {"Scenes_B"});
    GotoAndSettle(3, "next");
    EXPECT_EQ(Core().CurrentSceneId, 3);
    EXPECT_EQ(ActiveScene(), "Scenes_B");
  }
}

TEST_F(SceneSwitchTest, EveryWaitEndsWithinTheLimit) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* gotoCall;
    const char* errorLine;
  } cases[] = {
      {"a loading panel that never comes",
       [this] {
         // Its bundle is listed and missing: the panel manager never calls back.
         std::filesystem::remove(dir_.path() / "data/Android/ui_loading_panel");
       },
       "S.Goto(1, Loaded('t'), Finished('t'), nil, 0)",
       "[SceneLoad] the loading panel UI_Loading_Panel did not open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    scenes::SetWaitTimeLimit(1.0f);
    c.arrange();
    Declare(1, {"Scenes_B"});
    ASSERT_TRUE(Run(c.gotoCall));
    ASSERT_TRUE(StepUntil([this] { return Idle(); }, 40));
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, c.errorLine));
    EXPECT_EQ(Core().CurrentSceneId, 1);
    EXPECT_TRUE(Shown("Scenes_B", "B_Root"));
    Declare(2, {"Scenes_C"});
    GotoAndSettle(2, "next", 40);
    EXPECT_EQ(Core().CurrentSceneId, 2);
  }
}

// A loading panel whose bundle is missing is told of at once: the switch goes
// on without it instead of waiting out the whole limit.
TEST_F(SceneSwitchTest, ALoadingPanelThatCannotOpenIsNotWaitedFor) {
  std::filesystem::remove(dir_.path() / "data/Android/ui_loading_panel");
  Declare(1, {"Scenes_B"});
  ASSERT_TRUE(Run("S.Goto(1, Loaded('t'), Finished('t'), nil, 0)"));
  // Three seconds of frames against the limit's sixty.
  ASSERT_TRUE(StepUntil([this] { return Idle(); }, 30));
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[SceneLoad] the loading panel UI_Loading_Panel did not open"));
  EXPECT_FALSE(log_.Contains("did not end within"));
  EXPECT_EQ(Core().CurrentSceneId, 1);
  EXPECT_TRUE(Shown("Scenes_B", "B_Root"));
}

// A phone that goes to the background in the middle of a switch comes back
// in a frame that lasts the time away: that time counts against no wait. A
// switch whose scripts are about to say ready ends on its target; one whose
// scripts never do still fails once the limit has passed in the foreground.
TEST_F(SceneSwitchTest, TimeInTheBackgroundCountsAgainstNoWait) {
  struct Case {
    const char* name;
    const char* check;
    bool enters;
  } cases[] = {
      {"ready soon after the return", "function() CHECKS = (CHECKS or 0) + 1 return CHECKS >= 6 end", true},
      {"never ready", "function() CHECKS = (CHECKS or 0) + 1 return false end", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(FreshAtCWithALimitOfOneSecond());
    ASSERT_TRUE(Run("S.Goto(1, Loaded('t'), Finished('t'), " + std::string(c.check) + ", 0.5, Failed('t'))"));
    ASSERT_TRUE(StepUntil([this] { return Global("CHECKS").AsNumber() >= 3; }));
    // Ninety seconds away; the frame loop's next frame lasts them.
    auto& e = engine::Engine::Get();
    e.SendApplicationPause(true);
    clock_.Advance(90.0);
    e.SendApplicationPause(false);
    e.Step(90.0f);
    EXPECT_TRUE(S::IsBusy());
    EXPECT_EQ(Trace(), "panel.Awake|t.loaded BL-");
    // Back in the foreground the wait goes on where it was.
    ASSERT_TRUE(StepUntil([this] { return Idle(); }, 40));
    Step(5);
    EXPECT_FALSE(PanelOpen());
    if (c.enters) {
      EXPECT_EQ(Trace(), "t.finished B--|panel.Close");
      EXPECT_EQ(Core().CurrentSceneId, 1);
      EXPECT_EQ(ActiveScene(), "Scenes_B");
      EXPECT_TRUE(ErrorFree());
    } else {
      EXPECT_EQ(Trace(), "t.failed --- the check-loading function did not end within 1 s|panel.Close");
      EXPECT_EQ(Core().CurrentSceneId, 2);
      EXPECT_EQ(ActiveScene(), "Scenes_C");
      // About the limit of foreground time: ten frames of 0.1 s.
      EXPECT_GE(Global("CHECKS").AsNumber(), 9);
    }
  }
}

// A fade whose overlay's bundle is missing has no overlay to wait for: the
// switch goes on at once instead of waiting out the limit on each fade.
TEST_F(SceneSwitchTest, AFadeWhoseOverlayCannotOpenIsNotWaitedFor) {
  Declare(1, {"Scenes_B"});
  Declare(2, {"Scenes_C"});
  GotoAndSettle(1, "b");
  GotoAndSettle(2, "c");
  Trace();
  std::filesystem::remove(dir_.path() / "data/Android/ui_fadeinout_panel");
  S::SetNeedLoading(true, true);
  S::SetFadeDuration(0.5f);
  ASSERT_TRUE(Goto(1, "fade"));
  // Four seconds of frames against the limit's sixty.
  ASSERT_TRUE(StepUntil([this] { return Idle(); }, 40));
  EXPECT_EQ(Trace(), "fade.loaded BL-|fade.finished B--");
  EXPECT_EQ(ActiveScene(), "Scenes_B");
  EXPECT_FALSE(log_.Contains("did not end within"));
  // No service without an overlay is left behind: the next fade asks anew.
  Step(10);
  EXPECT_FALSE(UI_FadeInOut_Manager::IsExist());
}

// An overlay that opens but cannot fade (its template damaged in its bundle:
// no fade view on it, or a view whose black image names nothing) is as good
// as none: the switch goes on at once and the overlay does not stay open.
TEST_F(SceneSwitchTest, AFadeWhoseOverlayOpensWithoutItsViewIsNotWaitedFor) {
  const std::string source = ReadSource("data/bundles/ui_fadeinout_panel/UI_FadeInOut_Panel.prefab.json");
  struct Case {
    const char* what;
    std::string from, to;
  };
  const Case cases[] = {
      {"no fade view", R"([{ "type": "UI_FadeInOut_Update", "m_Image_Black": "Image_Black" }])", "[]"},
      {"no black image", R"("m_Image_Black": "Image_Black")", R"("m_Image_Black": "Image_None")"},
  };
  for (const Case& c : cases) [&] {
    SCOPED_TRACE(c.what);
    TearDown();
    lua_ = nullptr;
    SetUp();
    ASSERT_TRUE(lua_ && lua_->startOk());
    std::string damaged = source;
    const std::size_t at = damaged.find(c.from);
    ASSERT_NE(at, std::string::npos);
    damaged.replace(at, c.from.size(), c.to);
    dir_.Write("res/ui_fadeinout_panel/UI_FadeInOut_Panel.prefab.json", damaged);
    assets::PackOptions o;
    o.outDir = dir_.str("data");
    o.bundleRoots = {dir_.str("res")};
    ASSERT_TRUE(assets::PackBundles(o).ok);
    Declare(1, {"Scenes_B"});
    Declare(2, {"Scenes_C"});
    GotoAndSettle(1, "b");
    GotoAndSettle(2, "c");
    Trace();
    S::SetNeedLoading(true, true);
    S::SetFadeDuration(0.5f);
    ASSERT_TRUE(Goto(1, "fade"));
    // Four seconds of frames against the limit's sixty (the next row's
    // fresh world needs this one to fail softly).
    EXPECT_TRUE(StepUntil([this] { return Idle(); }, 40));
    EXPECT_EQ(Trace(), "fade.loaded BL-|fade.finished B--");
    EXPECT_EQ(ActiveScene(), "Scenes_B");
    EXPECT_FALSE(log_.Contains("did not end within"));
    Step(10);
    EXPECT_FALSE(UI_FadeInOut_Manager::IsExist());
    EXPECT_FALSE(script::PanelManager::IsOpen(UI_FadeInOut_Manager::kPanelName));
  }();
}

TEST_F(SceneSwitchTest, AFadeWhoseOverlayASecondFadeClosedStillEnds) {
  Declare(1, {"Scenes_B"});
  Declare(2, {"Scenes_C"});
  GotoAndSettle(1, "b");
  GotoAndSettle(2, "c");
  S::SetNeedLoading(true, true);
  S::SetFadeDuration(0.5f);
  const std::size_t before = engine::Engine::Get().runningRoutineCount();
  GotoAndSettle(1, "fade1");
  ASSERT_TRUE(UI_FadeInOut_Manager::IsExist());  // the first fade-out runs
  GotoAndSettle(2, "fade2");  // its start closes the first overlay
  ASSERT_TRUE(StepUntil([] { return !UI_FadeInOut_Manager::IsExist(); }, 40));
  Step(5);
  // Both completions have ended: no routine of theirs is left waiting.
  EXPECT_EQ(engine::Engine::Get().runningRoutineCount(), before);
  EXPECT_TRUE(ErrorFree());
}

// A switch behind a fade that the scripts clear away once the screen is
// black (from its loaded callback, to go somewhere else at once) leaves no
// black overlay behind: the next switch, behind the loading scene, ends on
// a screen that shows its scene.
TEST_F(SceneSwitchTest, AFadeSwitchClearedWhileTheScreenIsBlackLeavesNoBlackOverlayOverTheNextScene) {
  Declare(1, {"Scenes_B"});
  Declare(2, {"Scenes_C"});
  GotoAndSettle(1, "b");
  GotoAndSettle(2, "c");
  Trace();
  S::SetNeedLoading(true, true);
  S::SetFadeDuration(0.5f);
  ASSERT_TRUE(Run("S.Goto(1, function() Note('loaded'); S.ClearScene() end, Finished('t'), nil, 0)"));
  ASSERT_TRUE(UI_FadeInOut_Manager::IsExist());  // a fade, not the loading scene
  ASSERT_TRUE(StepUntil([this] { return Idle(); }, 40));
  EXPECT_EQ(Trace(), "loaded");
  // The scripts go on to another scene.
  Declare(3, {"Scenes_B"});
  GotoAndSettle(3, "next");
  EXPECT_EQ(Trace(), "panel.Awake|next.loaded BL-|next.finished B--|panel.Close");
  EXPECT_EQ(ActiveScene(), "Scenes_B");
  Step(10);
  // Whatever of the fade overlay is left is see-through.
  const auto covered = [] {
    if (!UI_FadeInOut_Manager::IsExist()) return false;
    ui::UI_FadeInOut_Update* view = UI_FadeInOut_Manager::GetInst().view();
    engine::Image* black = view ? view->image() : nullptr;
    return black && black->gameObject()->activeInHierarchy() && black->color.value().a > 0.0f;
  };
  EXPECT_FALSE(covered());
  EXPECT_TRUE(ErrorFree());
}

}  // namespace
}  // namespace scenes_test

