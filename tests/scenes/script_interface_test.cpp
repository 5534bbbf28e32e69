// What scripts and other layers see of the scheduler: the script names of
// ClientFramework.SceneSchedulerNative, the settings they write, the scene
// table's declarations and lookups, the answers without a scheduler, and
// the loading panel's view and transition on their own.
#include <algorithm>

#include "assets/upper_layers.h"
#include "engine/objects/transform.h"
#include "scenes/scene_scheduler_core.h"
#include "scenes/ui_loading_update.h"
#include "scheduler_fixture.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"

namespace scenes_test {
namespace {

using scenes::LoadingManager;

class ScriptInterfaceTest : public SchedulerFixture {
 protected:
  std::string Eval(const std::string& expr) {
    EXPECT_TRUE(Run("RESULT = tostring(" + expr + ")")) << expr;
    return Global("RESULT").AsString();
  }
};

TEST_F(ScriptInterfaceTest, BeforeAnySwitchTheSchedulerIsIdleAndItsProgressIsOne) {
  EXPECT_EQ(Eval("S.IsBusy()"), "false");
  EXPECT_EQ(Eval("S.IsInLoading()"), "false");
  EXPECT_EQ(Eval("S.IsGCInThisLoading()"), "false");
  EXPECT_EQ(Eval("S.GetLoadProgress()"), "1");
  EXPECT_EQ(Eval("S.SceneSchedulerGCMode.TIME_INTERVAL"), "2");
  // The bundle system asks the scene layer whether this loading collects.
  ASSERT_NE(assets::GetUpperLayers().scenes, nullptr);
  EXPECT_FALSE(assets::GetUpperLayers().scenes->IsGCInThisLoading());
}

TEST_F(ScriptInterfaceTest, TheSettersWriteTheCoreSettings) {
  ASSERT_TRUE(Run("S.SetNeedLoading(false, true); S.SetFadeDuration(1.25); S.SetForceGC(true); S.NextGotoGC()"));
  EXPECT_FALSE(Core().NeedLoading);
  EXPECT_TRUE(Core().KeepLoading);
  EXPECT_FLOAT_EQ(Core().FadeDuration, 1.25f);
  EXPECT_TRUE(Core().ForceGC);
  EXPECT_TRUE(S::NextGotoGCRequested);
  // They live across ClearScene.
  ASSERT_TRUE(Run("S.ClearScene()"));
  EXPECT_TRUE(Core().KeepLoading);
  EXPECT_FLOAT_EQ(Core().FadeDuration, 1.25f);
  // The callbacks and the weight may be left out; nothing is declared any more.
  ASSERT_TRUE(Run("S.Goto(1)"));
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[SceneLoad] to-scene(1) is undefined"));
}

TEST_F(ScriptInterfaceTest, DeclarationsShareOneLoaderPerSceneName) {
  ASSERT_TRUE(Run("S.AddScene(1, 'Scenes_B'); S.AddScene(1, 'Scenes_B'); S.AddScene(2, 'Scenes_B'); S.AddScene(2, 'Scenes_C')"));
  EXPECT_EQ(Core().GroupCount(), 2u);
  EXPECT_EQ(Core().LoaderCount(), 2u);
  ASSERT_EQ(Core().Group(1)->Loaders().size(), 1u);
  EXPECT_EQ(Core().Group(1)->Loaders()[0], Core().Group(2)->Loaders()[0]);
  // Bad arguments: an error line each, nothing declared.
  ASSERT_TRUE(Run("S.AddScene(0, 'Scenes_A'); S.AddScene(3, '')"));
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[SceneLoad] Invalid argument to add scene. alias=0, sceneName=Scenes_A"));
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[SceneLoad] Invalid argument to add scene. alias=3, sceneName="));
  EXPECT_EQ(Core().GroupCount(), 2u);
  // Main scenes and preload marks of undeclared ids change nothing.
  ASSERT_TRUE(Run("S.SetMainScene(9, 'Scenes_B'); S.SetPreloadScene(9); S.ClearScene(9)"));
  EXPECT_EQ(Core().GroupCount(), 2u);
  ASSERT_TRUE(Run("S.SetMainScene(2, 'Scenes_C'); S.SetPreloadScene(2)"));
  EXPECT_EQ(Core().Group(2)->MainScene()->SceneName(), "Scenes_C");
  EXPECT_TRUE(Core().Group(2)->NeedPreload());
  // A nil name is the scheduler's to refuse, as an empty one (it prints as
  // nothing), not a binding error; as a main scene it names no member.
  log_.Clear();
  ASSERT_TRUE(Run("S.AddScene(4, nil); S.AddScene(5)"));
  for (const char* line : {"[SceneLoad] Invalid argument to add scene. alias=4, sceneName=",
                           "[SceneLoad] Invalid argument to add scene. alias=5, sceneName="}) {
    const auto& lines = log_.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const auto& l) { return l.type == engine::LogType::Error && l.text == line; }),
              1)
        << line;
  }
  EXPECT_EQ(Core().GroupCount(), 2u);
  ASSERT_TRUE(Run("S.SetMainScene(2, nil); S.SetMainScene(2)"));
  EXPECT_EQ(Core().Group(2)->MainScene()->SceneName(), "Scenes_C");
  EXPECT_EQ(log_.Count(engine::LogType::Error), 2u);
  // Wrong argument types: the binding's own error.
  EXPECT_FALSE(Run("S.AddScene('one', 2)"));
}

TEST_F(ScriptInterfaceTest, FindLooksInTheLoadedScenesFirstThenEverywhere) {
  GameObject* elsewhere = GameObject::Create("B_Root");  // an active object of another scene
  Declare(1, {"Scenes_B"});
  EXPECT_EQ(S::Find("B_Root"), elsewhere);  // nothing loaded yet: the engine's lookup
  ASSERT_TRUE(Goto(1, "b"));
  ASSERT_TRUE(StepUntil([this] { return Idle(); }));
  GameObject* inScene = S::Find("B_Root");
  ASSERT_NE(inScene, nullptr);
  EXPECT_NE(inScene, elsewhere);
  EXPECT_EQ(inScene->scene().name(), "Scenes_B");
  ASSERT_TRUE(Run("FOUND = S.Find('B_Root/Shared')"));
  EXPECT_EQ(Global("FOUND").AsObject<GameObject>(), inScene->transform()->Find("Shared")->gameObject());
  EXPECT_EQ(S::Find("Nowhere"), nullptr);
}

TEST_F(ScriptInterfaceTest, WithoutASchedulerTheQueriesAnswerFalse) {
  scenes::SceneSchedulerNative::ResetForTests();
  EXPECT_EQ(S::Instance(), nullptr);
  EXPECT_FALSE(S::IsInLoading());
  EXPECT_FALSE(S::IsGCInThisLoading());
  EXPECT_EQ(S::Find("GameManager"), GameObject::Find("GameManager"));
  // The others report the missing scheduler instead of failing.
  S::AddScene(1, "Scenes_B");
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[SceneLoad] AddScene: the scene scheduler does not exist"));
  EXPECT_FALSE(S::IsBusy());
}

TEST_F(ScriptInterfaceTest, TheLoadingViewCallsItsTableEveryFrameAndOnClosing) {
  scenes::RegisterLoadingComponents();
  ASSERT_TRUE(Run(R"(
    View = { updates = 0 }
    function View.Update() View.updates = View.updates + 1 end
    function View.Close() Note('View.Close') end
    Renamed = { updates = 0 }
    function Renamed.Update() Renamed.updates = Renamed.updates + 1 end
    function Renamed.Close() Note('Renamed.Close') end
  )"));
  GameObject* go = GameObject::Create("View");
  go->AddComponent<scenes::UI_Loading_Update>();
  Step(3);
  EXPECT_EQ(Global("View.updates").AsNumber(), 3.0);
  go->SetActive(false);
  EXPECT_EQ(Trace(), "View.Close");
  Step(2);
  EXPECT_EQ(Global("View.updates").AsNumber(), 3.0);
  go->SetActive(true);
  Step(2);
  EXPECT_EQ(Global("View.updates").AsNumber(), 5.0);
  go->SetName("Renamed");  // the table is taken anew at every call
  Step();
  EXPECT_EQ(Global("Renamed.updates").AsNumber(), 1.0);
  engine::Object::Destroy(go);
  Step();
  EXPECT_EQ(Trace(), "Renamed.Close");
  // A table without the functions, or an error in them, stops nothing.
  ASSERT_TRUE(Run("Broken = { Update = function() error('view boom') end }"));
  GameObject* broken = GameObject::Create("Broken");
  broken->AddComponent<scenes::UI_Loading_Update>();
  Step(2);
  EXPECT_EQ(log_.Count(engine::LogType::Error), 2u);
}

TEST_F(ScriptInterfaceTest, ASceneTransitionWithItsPanelOpenClosesTheBoxAndOpensNoSecondPanel) {
  // The first transition opens the panel.
  LoadingManager first;
  engine::RoutineHandle h = scheduler_->StartSchedulerRoutine(first.Start());
  ASSERT_TRUE(StepUntil([&] { return !h.running(); }));
  GameObject* panel = LoadingManager::LoadingPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->name(), "UI_Loading_Panel");
  EXPECT_EQ(ActiveScene(), LoadingManager::kTransitionSceneName);
  // A box on screen: the next Scene start closes it, keeps the panel and waits for nothing.
  ui::UI_MessageBox_Manager::GetInst()->ShowMessageBox_OK("title", "content", nullptr);
  ASSERT_TRUE(ui::UI_MessageBox_Manager::Exists());
  LoadingManager second;
  h = scheduler_->StartSchedulerRoutine(second.Start());
  EXPECT_FALSE(h.running());
  EXPECT_FALSE(ui::UI_MessageBox_Manager::Exists());
  EXPECT_EQ(LoadingManager::LoadingPanel(), panel);
  EXPECT_EQ(engine::SceneManager::sceneCount(), 2);  // one transition scene, the earlier one replaced
  // Its completion closes the panel and unloads the scene; Abort then does nothing.
  scheduler_->StartSchedulerRoutine(second.Complete());
  EXPECT_EQ(LoadingManager::LoadingPanel(), nullptr);
  EXPECT_FALSE(Loaded(LoadingManager::kTransitionSceneName));
  LoadingManager::Abort();
  Step();
  EXPECT_FALSE(PanelOpen());
}

TEST_F(ScriptInterfaceTest, APanelThatArrivesAfterItsTransitionIsOverIsClosedOnArrival) {
  LoadingManager t;
  engine::RoutineHandle h = scheduler_->StartSchedulerRoutine(t.Start());
  EXPECT_TRUE(h.running());
  scheduler_->StopRoutine(h);
  LoadingManager::Abort();  // as Clear does
  Step(5);
  EXPECT_FALSE(PanelOpen());
  EXPECT_EQ(LoadingManager::LoadingPanel(), nullptr);
  EXPECT_EQ(Trace(), "panel.Awake|panel.Close");
}

}  // namespace
}  // namespace scenes_test
