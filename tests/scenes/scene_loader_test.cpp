// The loader of one scene and the group load over real scene bundles: the
// bundle first, the scene hidden once loaded with its progress, the roots
// the application keeps for itself removed, lookups by path, visibility,
// unloading, and a scene that nothing provides.
#include <memory>

#include "assets/loaded_ab.h"
#include "core/app_const.h"
#include "engine/objects/transform.h"
#include "scenes/scene_group.h"
#include "scenes/scene_loader.h"
#include "scheduler_fixture.h"

namespace scenes_test {
namespace {

using scenes::SceneGroup;
using scenes::SceneLoader;

class SceneLoaderTest : public SchedulerFixture {
 protected:
  std::shared_ptr<SceneLoader> Make(const std::string& name) { return std::make_shared<SceneLoader>(name); }
  // Runs a routine on the scheduler until it ends; the frames it took.
  int RunToEnd(engine::Routine r, int maxFrames = 100) {
    engine::RoutineHandle h = scheduler_->StartSchedulerRoutine(std::move(r));
    int frames = 0;
    while (h.running() && frames < maxFrames) {
      Step();
      ++frames;
    }
    EXPECT_FALSE(h.running());
    return frames;
  }
  int BundleHolds(const std::string& bundle) {
    auto& l = assets::AssetBundleModule::GetInst()->loadedBundles();
    auto it = l.find(bundle);
    return it == l.end() ? 0 : it->second->rootRefCount();
  }
};

TEST_F(SceneLoaderTest, ASceneFromItsBundleEndsLoadedHiddenAndWithoutTheReservedRoots) {
  auto a = Make("Scenes_A");
  EXPECT_FALSE(engine::SceneManager::CanStreamedLevelBeLoaded("Scenes_A"));  // its bundle is not loaded
  RunToEnd(a->LoadScene());
  EXPECT_TRUE(a->IsLoaded());
  EXPECT_FLOAT_EQ(a->LoadProgress(), 1.0f);
  EXPECT_EQ(a->LoadOperation(), nullptr);
  EXPECT_TRUE(a->BundleLoaded());
  EXPECT_EQ(BundleHolds("scenes_a"), 1);
  // "UICanvas" and both "GameManager" roots are gone; "uicanvas" differs in case and stays.
  std::vector<std::string> roots;
  for (GameObject* g : engine::SceneManager::GetSceneByName("Scenes_A").GetRootGameObjects()) {
    roots.push_back(g->name());
    EXPECT_FALSE(g->activeSelf()) << g->name();  // hidden until shown
  }
  EXPECT_EQ(roots, (std::vector<std::string>{"A_Root", "uicanvas", "A_Root"}));
  EXPECT_NE(GameObject::Find("GameManager"), nullptr);  // the application's own stays
  EXPECT_EQ(ActiveScene(), "");                          // loaded beside the others
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

// The loader's progress follows the engine's at every poll while the
// engine builds the scene over several frames; it reads 1 once loaded.
TEST_F(SceneLoaderTest, TheProgressFollowsTheEngineOverTheFramesOfALoad) {
  engine::SceneManager::SetLoadBudget(8);  // Big: 12 roots of 4 objects, 2 per frame
  auto big = Make("Scenes_Big");
  engine::RoutineHandle h = scheduler_->StartSchedulerRoutine(big->LoadScene());
  std::vector<float> seen;
  for (int i = 0; i < 40 && h.running(); ++i) {
    EXPECT_FALSE(big->IsLoaded());
    seen.push_back(big->LoadProgress());
    Step();
  }
  ASSERT_FALSE(h.running());
  EXPECT_TRUE(big->IsLoaded());
  EXPECT_FLOAT_EQ(big->LoadProgress(), 1.0f);
  ASSERT_GE(seen.size(), 6u);
  EXPECT_FLOAT_EQ(seen.front(), 0.0f);
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
  int distinct = 0;
  for (std::size_t i = 1; i < seen.size(); ++i) distinct += seen[i] > seen[i - 1] ? 1 : 0;
  EXPECT_GE(distinct, 5);  // a real bar: it moves frame after frame, below 1 until the end
  EXPECT_LT(seen.back(), 1.0f);
}

TEST_F(SceneLoaderTest, FindByPath) {
  auto a = Make("Scenes_A");
  GameObject* stale = GameObject::Create("Stale");
  GameObject* found = stale;
  EXPECT_FALSE(a->Find("A_Root", found));  // not loaded: nothing, not even the engine's scene
  EXPECT_EQ(found, nullptr);
  RunToEnd(a->LoadScene());
  auto roots = engine::SceneManager::GetSceneByName("Scenes_A").GetRootGameObjects();
  struct Case {
    const char* path;
    bool ok;
    const char* object;  // the path of the object found, from its root
    bool errorLine;
  } cases[] = {
      {"A_Root", true, "A_Root", false},
      {"/A_Root", true, "A_Root", false},
      {"A_Root/A_Child/A_Leaf", true, "A_Root/A_Child/A_Leaf", false},
      {"/A_Root/A_Child/A_Leaf", true, "A_Root/A_Child/A_Leaf", false},
      {"A_Root/A_Child", true, "A_Root/A_Child", false},
      {"A_Root/Nothing", false, "", true},
      {"Nobody/A_Child", false, "", false},
      {"a_root", false, "", false},
      {"", false, "", false},
      {"//A_Root", false, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    log_.Clear();
    GameObject* out = stale;  // set to null by every lookup first
    EXPECT_EQ(a->Find(c.path, out), c.ok);
    if (c.ok) {
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(out->transform()->root()->gameObject(), roots[0]);  // the first root of that name
      EXPECT_EQ(out->name(), std::string(c.object).substr(std::string(c.object).rfind('/') + 1));
    } else {
      EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(log_.Count(engine::LogType::Error), c.errorLine ? 1u : 0u);
    if (c.errorLine) {
      EXPECT_TRUE(log_.Contains("[SceneSchedulerNative.Find]no this gameObject:A_Root/Nothing"));
    }
  }
}

TEST_F(SceneLoaderTest, VisibilityUnloadAndReload) {
  auto b = Make("Scenes_B");
  b->SetVisible(true);  // not loaded: nothing
  RunToEnd(b->LoadScene());
  EXPECT_FALSE(Shown("Scenes_B", "B_Root"));
  b->SetVisible(true);
  EXPECT_TRUE(Shown("Scenes_B", "B_Root"));
  // A root other code deactivated comes back with the next show.
  GameObject* root = GameObject::Find("B_Root");
  root->SetActive(false);
  b->SetVisible(true);
  EXPECT_TRUE(root->activeSelf());
  engine::Object::DestroyImmediate(root);
  b->SetVisible(false);  // a destroyed root is skipped
  EXPECT_EQ(b->RootObjects().size(), 1u);

  b->UnloadScene();
  EXPECT_FALSE(b->IsLoaded());
  EXPECT_FLOAT_EQ(b->LoadProgress(), 0.0f);
  EXPECT_FALSE(Loaded("Scenes_B"));
  EXPECT_EQ(BundleHolds("scenes_b"), 0);
  EXPECT_TRUE(b->BundleLoaded());  // the unload keeps it
  b->UnloadScene();               // twice: the same state, no error
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);

  RunToEnd(b->LoadScene());  // again: the new scene's roots
  EXPECT_TRUE(b->IsLoaded());
  ASSERT_EQ(b->RootObjects().size(), 1u);
  GameObject* again = b->RootObjects()[0].get();
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, root);
  GameObject* found = nullptr;
  EXPECT_TRUE(b->Find("B_Root/Shared", found));
  EXPECT_EQ(found->transform()->parent()->gameObject(), again);
}

TEST_F(SceneLoaderTest, ASceneThatNothingProvidesFailsAtOnce) {
  struct Case {
    const char* name;
    bool bundleMode;
  } cases[] = {{"Scenes_Nowhere", true}, {"Scenes_Nowhere", false}, {"Scenes_A", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.bundleMode ? " from bundles" : " built in only"));
    core::AppConst::SceneBundleMode = c.bundleMode;
    log_.Clear();
    auto l = Make(c.name);
    const int frames = RunToEnd(l->LoadScene());
    core::AppConst::SceneBundleMode = true;
    EXPECT_LE(frames, 2);  // the bundle module's answer, then no wait on an operation
    EXPECT_FALSE(l->IsLoaded());
    EXPECT_LT(l->LoadProgress(), 1.0f);
    EXPECT_FALSE(l->IsLoading());
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, std::string("[SceneLoad] scene ") + c.name +
                                                          " cannot be loaded: neither built in nor in a loaded bundle"));
    EXPECT_FALSE(Loaded(c.name));
  }
  // Without bundle mode the bundle module is never asked.
  EXPECT_EQ(BundleHolds("scenes_a"), 0);
}

TEST_F(SceneLoaderTest, TwoLoadsOfOneLoaderLoadOneScene) {
  engine::SceneManager::SetLoadBudget(8);
  auto big = Make("Scenes_Big");
  engine::RoutineHandle first = scheduler_->StartSchedulerRoutine(big->LoadScene());
  Step(2);
  engine::RoutineHandle second = scheduler_->StartSchedulerRoutine(big->LoadScene());
  ASSERT_TRUE(StepUntil([&] { return !first.running() && !second.running(); }));
  EXPECT_TRUE(big->IsLoaded());
  int copies = 0;
  for (int i = 0; i < engine::SceneManager::sceneCount(); ++i)
    copies += engine::SceneManager::GetSceneAt(i).name() == "Scenes_Big" ? 1 : 0;
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(BundleHolds("scenes_big"), 1);
}

TEST_F(SceneLoaderTest, ALoadStoppedHalfWayLeavesNoSceneBehind) {
  engine::SceneManager::SetLoadBudget(8);
  auto big = Make("Scenes_Big");
  engine::RoutineHandle h = scheduler_->StartSchedulerRoutine(big->LoadScene());
  ASSERT_TRUE(StepUntil([&] { return big->LoadOperation() != nullptr; }));
  Step();
  scheduler_->StopRoutine(h);
  EXPECT_FALSE(big->IsLoading());
  Step(10);  // the engine finishes the scene, which goes at once
  EXPECT_FALSE(Loaded("Scenes_Big"));
  EXPECT_FALSE(big->IsLoaded());
}

// A load that ends while its bundle is still on its way (the scripts clear
// every scene, or the load is stopped) keeps no hold on that bundle once it
// comes, also when the scene is asked for again before it came (by the
// scripts' next switch, or by another load that joins the bundle's request):
// the scene's next load and unload take and give back one hold.
TEST_F(SceneLoaderTest, ALoadEndedBeforeItsBundleCameLeavesNoHoldOnIt) {
  enum class End { ClearedByTheScripts, ClearedAndAskedForAgain, Stopped, StoppedAndLoadedAgainAtOnce };
  struct Case {
    const char* name;
    End end;
  } cases[] = {{"the scripts clear every scene", End::ClearedByTheScripts},
               {"the scripts clear every scene and go to it again at once", End::ClearedAndAskedForAgain},
               {"the load is stopped", End::Stopped},
               {"the load is stopped and another load asks for the scene at once", End::StoppedAndLoadedAgainAtOnce}};
  const auto bundleComing = [] { return assets::AssetBundleModule::GetInst()->IsLoadingAB(); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.end == End::Stopped || c.end == End::StoppedAndLoadedAgainAtOnce) {
      auto a = Make("Scenes_A");
      engine::RoutineHandle h = scheduler_->StartSchedulerRoutine(a->LoadScene());
      ASSERT_TRUE(bundleComing());
      scheduler_->StopRoutine(h);
      EXPECT_FALSE(a->IsLoading());
      if (c.end == End::StoppedAndLoadedAgainAtOnce) {
        auto other = Make("Scenes_A");
        RunToEnd(other->LoadScene());
        EXPECT_TRUE(other->IsLoaded());
        EXPECT_EQ(BundleHolds("scenes_a"), 1);
        other->UnloadScene();
      }
    } else {
      Declare(1, {"Scenes_A"});
      // Without a transition the group load starts inside Goto.
      S::SetNeedLoading(false, false);
      ASSERT_TRUE(Goto(1, "cut"));
      ASSERT_TRUE(Core().Loader("Scenes_A")->IsLoading());
      ASSERT_TRUE(bundleComing());
      ASSERT_TRUE(Run("S.ClearScene()"));
      if (c.end == End::ClearedAndAskedForAgain) {
        Declare(1, {"Scenes_A"});
        ASSERT_TRUE(Goto(1, "again"));
        ASSERT_TRUE(StepUntil([this] { return Idle(); }));
        EXPECT_EQ(Trace(), "panel.Awake|again.loaded BL-|again.finished B--|panel.Close");
        EXPECT_TRUE(Shown("Scenes_A", "A_Root"));
        EXPECT_EQ(BundleHolds("scenes_a"), 1);
        S::ClearScene();
      }
    }
    ASSERT_TRUE(StepUntil([&] { return !bundleComing(); }));
    Step(2);
    EXPECT_EQ(BundleHolds("scenes_a"), 0);
    EXPECT_FALSE(Loaded("Scenes_A"));
    auto again = Make("Scenes_A");
    RunToEnd(again->LoadScene());
    EXPECT_TRUE(again->IsLoaded());
    EXPECT_EQ(BundleHolds("scenes_a"), 1);
    again->UnloadScene();
    EXPECT_EQ(BundleHolds("scenes_a"), 0);
    EXPECT_EQ(Trace(), "");  // nothing more of a switch cut off
    EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
  }
}

// A scene whose bundle comes but does not give it (the scripts name it in
// another case than the scene its bundle holds): each switch to it fails,
// and none leaves a hold on that bundle behind, so the bundle goes with the
// failed load; the scene the bundle does hold then loads and unloads with
// one hold, as if the failures had never been.
TEST_F(SceneLoaderTest, ASceneItsBundleDoesNotGiveLeavesNoHoldOnThatBundle) {
  Declare(6, {"scenes_a"});
  for (int attempt = 1; attempt <= 3; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    ASSERT_TRUE(Goto(6, "wrong"));
    ASSERT_TRUE(StepUntil([this] { return Idle(); }));
    EXPECT_NE(Trace().find("wrong.failed"), std::string::npos);
    EXPECT_FALSE(Core().Loader("scenes_a")->IsLoaded());
    EXPECT_FALSE(Core().Loader("scenes_a")->BundleLoaded());
    EXPECT_EQ(BundleHolds("scenes_a"), 0);
    EXPECT_EQ(assets::AssetBundleModule::GetInst()->loadedBundles().count("scenes_a"), 0u) << "the bundle stays loaded";
  }
  log_.Clear();
  ASSERT_TRUE(Run("S.ClearScene(6)"));
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
  Declare(1, {"Scenes_A"});
  ASSERT_TRUE(Goto(1, "right"));
  ASSERT_TRUE(StepUntil([this] { return Idle(); }));
  EXPECT_EQ(Core().CurrentSceneId, 1);
  EXPECT_EQ(BundleHolds("scenes_a"), 1);
  ASSERT_TRUE(Run("S.ClearScene(1)"));
  EXPECT_EQ(BundleHolds("scenes_a"), 0);
  EXPECT_EQ(assets::AssetBundleModule::GetInst()->loadedBundles().count("scenes_a"), 0u);
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

TEST_F(SceneLoaderTest, TheGroupLoadLoadsTheMissingMembersOneAfterAnother) {
  auto a = Make("Scenes_A"), b = Make("Scenes_B"), c = Make("Scenes_C");
  RunToEnd(a->LoadScene());
  auto group = std::make_shared<SceneGroup>();
  for (const auto& l : {a, b, c}) group->AddSceneLoader(l);
  const float before = group->LoadProgress();
  EXPECT_NEAR(before, 1.0f / 3.0f, 1e-6f);
  engine::RoutineHandle h = scheduler_->StartSchedulerRoutine(group->LoadScene());
  std::vector<std::string> order;
  for (int i = 0; i < 40 && h.running(); ++i) {
    EXPECT_FALSE(b->IsLoading() && c->IsLoading());  // never two at once
    const std::string now = b->IsLoading() ? "B" : c->IsLoading() ? "C" : "";
    if (!now.empty() && (order.empty() || order.back() != now)) order.push_back(now);
    EXPECT_FALSE(a->IsLoading());
    Step();
  }
  EXPECT_FALSE(h.running());
  EXPECT_EQ(order, (std::vector<std::string>{"B", "C"}));
  EXPECT_TRUE(group->IsLoaded());
  EXPECT_FLOAT_EQ(group->LoadProgress(), 1.0f);
  // A group whose members are all loaded finishes at once.
  EXPECT_FALSE(scheduler_->StartSchedulerRoutine(group->LoadScene()).running());
}

}  // namespace
}  // namespace scenes_test
