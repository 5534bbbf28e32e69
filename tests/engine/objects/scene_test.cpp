/*
 * Drives scene loading through the engine's frames: LoadScene and LoadSceneAsync only queue a
 * request, and Step() carries it out, so the tests check the state before and after a step. The
 * first group registers scenes as builder functions. The second parses them from JSON, which lets
 * an asynchronous load spread the roots over several frames under a budget. Components write
 * lifecycle lines to one shared event list, and Take() hands over and empties it, which is how the
 * order of teardown, build and wake-up is checked.
 */
#include <gtest/gtest.h>

#include "engine/objects/component_registry.h"
#include "engine/core/debug.h"
#include "engine/engine_fixture.h"

namespace {

using namespace engine;
using enginetest::EngineTest;
using enginetest::Events;
using enginetest::Lines;
using enginetest::Recorder;

// The builders registered here run only when their scene is loaded, and what they create lands in
// that scene. The world starts with one active scene whose name is empty, which is what the checks
// against "" rely on.
class SceneTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SceneManager::RegisterScene("Scenes_Login", [] { GameObject::Create("LoginRoot")->AddComponent<Recorder>("login"); });
    SceneManager::RegisterScene("Scenes_Town", [] {
      GameObject* town = GameObject::Create("TownRoot");
      GameObject* npc = GameObject::Create("Npc");
      npc->transform()->SetParent(town->transform());
      town->AddComponent<Recorder>("town");
    });
    SceneManager::RegisterScene("Overlay", [] { GameObject::Create("OverlayRoot"); });
  }
};

TEST_F(SceneTest, LoadAppliesAtTheNextFrameAndKeepsDontDestroyOnLoadObjects) {
  GameObject* keeper = GameObject::Create("GameManager");
  keeper->AddComponent<Recorder>("keep");
  GameObject* kid = GameObject::Create("Kid");
  kid->transform()->SetParent(keeper->transform());
  Object::DontDestroyOnLoad(keeper);
  GameObject* loose = GameObject::Create("Loose");
  loose->AddComponent<Recorder>("loose");
  Ref<GameObject> hk(keeper), hkid(kid), hl(loose);
  // Throws away the events of the setup, so that l[0] below is the first event of the load itself.
  Take();

  SceneManager::LoadScene("Scenes_Login");
  // The request alone changes nothing: the starting scene is still active and the builder has not
  // run.
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "");
  EXPECT_EQ(GameObject::Find("LoginRoot"), nullptr);
  Step();
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Scenes_Login");
  EXPECT_TRUE(hk);
  // Only the parent was marked; the child survives because it hangs below it.
  EXPECT_TRUE(hkid);
  EXPECT_FALSE(hl);
  EXPECT_EQ(keeper->scene().name(), "DontDestroyOnLoad");
  GameObject* login = GameObject::Find("LoginRoot");
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->scene(), SceneManager::GetActiveScene());
  Lines l = Take();
  // The old scene's objects go before the new scene is built; the new one starts in the same frame.
  EXPECT_EQ(l[0], "loose.OnDisable");
  EXPECT_EQ(l[1], "loose.OnDestroy");
  EXPECT_EQ(l[2], "login.Awake");
  // Searched for rather than indexed, as its exact place after the Awake is not what is checked.
  EXPECT_NE(std::find(l.begin(), l.end(), "login.Start"), l.end());

  SceneManager::LoadScene("Scenes_Town");
  Step();
  EXPECT_EQ(GameObject::Find("LoginRoot"), nullptr);
  EXPECT_NE(GameObject::Find("TownRoot/Npc"), nullptr);
  EXPECT_TRUE(hk);
  // The count is 1 because Npc is a child of TownRoot and the keeper is a root of the
  // DontDestroyOnLoad scene, not of this one.
  EXPECT_EQ(SceneManager::GetActiveScene().GetRootGameObjects().size(), 1u);
}

// Only a root can be kept. The call on a child logs one warning and leaves it where it was, so the
// next single load destroys it with its scene.
TEST_F(SceneTest, DontDestroyOnLoadOfAChildIsRefused) {
  GameObject* p = GameObject::Create("P");
  GameObject* c = GameObject::Create("C");
  c->transform()->SetParent(p->transform());
  LogCapture cap;
  Object::DontDestroyOnLoad(c);
  EXPECT_EQ(cap.Count(LogType::Warning), 1u);
  Ref<GameObject> hc(c);
  SceneManager::LoadScene("Overlay");
  Step();
  EXPECT_FALSE(hc);
}

TEST_F(SceneTest, AdditiveLoadKeepsCurrentObjectsAndActiveScene) {
  SceneManager::LoadScene("Scenes_Town");
  Step();
  SceneManager::LoadScene("Overlay", LoadSceneMode::Additive);
  Step();
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Scenes_Town");
  EXPECT_NE(GameObject::Find("TownRoot"), nullptr);
  GameObject* overlay = GameObject::Find("OverlayRoot");
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->scene().name(), "Overlay");
  // Town and Overlay. The starting scene is gone, since the town was loaded in Single mode and
  // replaced it.
  EXPECT_EQ(SceneManager::sceneCount(), 2);
  // Objects made after the load go to the active scene again.
  EXPECT_EQ(GameObject::Create("Later")->scene().name(), "Scenes_Town");

  // True says that the request was accepted; the objects are looked for only after the next frame.
  // UnloadSceneNow, used further down, needs no frame.
  EXPECT_TRUE(SceneManager::UnloadScene("Overlay"));
  Step();
  EXPECT_EQ(GameObject::Find("OverlayRoot"), nullptr);
  EXPECT_NE(GameObject::Find("TownRoot"), nullptr);
  EXPECT_EQ(SceneManager::sceneCount(), 1);
}

TEST_F(SceneTest, AsyncLoadCompletesInALaterFrameAndWaitsForActivation) {
  std::vector<std::pair<std::string, LoadSceneMode>> seen;
  SceneManager::AddSceneLoaded([&seen](Scene s, LoadSceneMode m) { seen.emplace_back(s.name(), m); });
  auto op = SceneManager::LoadSceneAsync("Scenes_Login");
  ASSERT_NE(op, nullptr);
  bool completed = false;
  // The callback runs during the step that finishes the load, so it has to be added before that
  // step to be seen here.
  op->OnCompleted([&completed](AsyncOperation&) { completed = true; });
  EXPECT_FALSE(op->isDone());
  Step();
  EXPECT_TRUE(op->isDone());
  EXPECT_TRUE(completed);
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Scenes_Login");

  auto held = SceneManager::LoadSceneAsync("Scenes_Town");
  // With activation off the load stops at 0.9 and stays undone however many frames pass, here
  // three, and the old scene stays active. Code that waits for isDone() without allowing
  // activation would wait forever.
  held->SetAllowSceneActivation(false);
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_FALSE(held->isDone());
  EXPECT_FLOAT_EQ(held->progress(), 0.9f);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Scenes_Login");
  held->SetAllowSceneActivation(true);
  Step();
  EXPECT_TRUE(held->isDone());
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Scenes_Town");
  // One entry for each load: the held one is reported once, in spite of the frames it spent
  // waiting.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, LoadSceneMode>>{{"Scenes_Login", LoadSceneMode::Single},
                                                                      {"Scenes_Town", LoadSceneMode::Single}}));
}

TEST_F(SceneTest, UnknownSceneIsAnErrorLineAndNothingHappens) {
  GameObject* go = GameObject::Create("Stay");
  Ref<GameObject> h(go);
  LogCapture cap;
  SceneManager::LoadScene("Scenes_Nowhere");
  // The asynchronous form returns null for an unknown name, so a caller must test the result
  // before using it. Each of the two calls logs its own error, hence the count of 2.
  EXPECT_EQ(SceneManager::LoadSceneAsync("Scenes_Nowhere"), nullptr);
  Step();
  EXPECT_EQ(cap.Count(LogType::Error), 2u);
  EXPECT_TRUE(cap.Contains("Scenes_Nowhere"));
  EXPECT_TRUE(h);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "");
}

TEST_F(SceneTest, ResolverSuppliesUnregisteredScenes) {
  SceneManager::SetBuilderResolver([](const std::string& name) -> SceneManager::Builder {
    // An empty builder means that the resolver does not know the name.
    if (name != "FromBundle") return {};
    return [] { GameObject::Create("BundleRoot"); };
  });
  SceneManager::LoadScene("FromBundle");
  Step();
  // The builder has already run in the step above, so taking the resolver out does not affect the
  // scene.
  SceneManager::SetBuilderResolver(nullptr);
  EXPECT_NE(GameObject::Find("BundleRoot"), nullptr);
}

TEST_F(SceneTest, LoadRequestedWhileBuildingAppliesNextFrame) {
  // This builder asks for another load while its own scene is being built. The request waits for
  // the following frame instead of nesting, so Boot is the active scene for one frame.
  SceneManager::RegisterScene("Boot", [] { SceneManager::LoadScene("Scenes_Login"); });
  SceneManager::LoadScene("Boot");
  Step();
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Boot");
  Step();
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Scenes_Login");
}

// ---- scenes held as data ---------------------------------------------------

// Records its Awake (with whether the other roots of its scene exist yet).
struct Marker : Behaviour {
  std::string label;
  // The suffix shows whether Square could be found at this moment. Gate's marker gives "gate.Awake
  // square" only if the other root was built and visible before any Awake ran; "-" would mean that
  // it woke too early.
  void Awake() override { Events().push_back(label + ".Awake " + (GameObject::Find("Square") ? "square" : "-")); }
  void OnDestroy() override { Events().push_back(label + ".OnDestroy"); }
};

// Three roots of 1, 3 and 2 objects.
constexpr const char* kTown = R"({
  "format": 1, "name": "Scenes_Town",
  "roots": [
    {"name": "Sky"},
    {"name": "Square", "position": [1, 0, 2],
     "components": [{"type": "Marker", "label": "square"}],
     "children": [{"name": "Fountain"}, {"name": "Npc", "active": false}]},
    {"name": "Gate", "components": [{"type": "Marker", "label": "gate"}], "children": [{"name": "Guard"}]}
  ]
})";

class DescribedSceneTest : public EngineTest {
 protected:
  // The suite's kinds, registered anew after each reset of the world.
  static void RegisterKinds() {
    // No field visitor is given, only a reader; a component without a "label" gets an empty text.
    ComponentRegistry::Register<Marker>("Marker", nullptr, [](Marker& m, const nlohmann::json& j) {
      m.label = j.value("label", std::string());
    });
  }
  void SetUp() override {
    EngineTest::SetUp();
    RegisterKinds();
    town_ = SceneDescription::Parse(kTown, "town");
    ASSERT_NE(town_, nullptr);
  }
  void TearDown() override {
    // The source must be dropped here because one test sets a lambda that refers to its own local
    // list and to this fixture, and neither outlives the test.
    SceneManager::RegisterScene("Scenes_Town", std::shared_ptr<const SceneDescription>());
    SceneManager::SetDescriptionSource(nullptr);
    EngineTest::TearDown();
  }
  std::shared_ptr<const SceneDescription> town_;
};

TEST_F(DescribedSceneTest, ADescriptionCountsItsRootsAndObjects) {
  EXPECT_EQ(town_->name(), "Scenes_Town");
  ASSERT_EQ(town_->rootCount(), 3u);
  // Every object of the tree counts, inactive ones too: Square, Fountain and the inactive Npc make
  // 3, and the total is 1 + 3 + 2 = 6.
  EXPECT_EQ(town_->objectCount(0), 1u);
  EXPECT_EQ(town_->objectCount(1), 3u);
  EXPECT_EQ(town_->objectCount(2), 2u);
  EXPECT_EQ(town_->objectCount(), 6u);
  // The second argument names the scene only when the text has no "name" of its own; the fixture
  // passes "town" and still gets "Scenes_Town".
  auto unnamed = SceneDescription::Parse(R"({"roots": []})", "Scenes_Empty");
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->name(), "Scenes_Empty");
  EXPECT_EQ(unnamed->objectCount(), 0u);
}

TEST_F(DescribedSceneTest, BrokenSceneFilesAreAnErrorLineEach) {
  std::string deep = R"({"name": "n"})";
  // Each pass wraps the object in one more parent. With the limit of 128 that the expected message
  // states, 129 passes give 130 levels, which is past it.
  for (int i = 0; i < SceneDescription::kMaxDepth + 1; ++i) deep = R"({"children": [)" + deep + "]}";
  struct Case {
    std::string text, why;
  } cases[] = {
      {"{\"roots\": [", "broken JSON"},
      {"[1, 2]", "the top level is not an object"},
      {R"({"format": 2, "roots": []})", "unknown format"},
      {R"({"format": "1", "roots": []})", "unknown format"},
      {R"({"name": "x"})", "\"roots\" must be an array of objects"},
      {R"({"roots": {"name": "a"}})", "\"roots\" must be an array of objects"},
      {R"({"roots": [{"name": "a"}, 3]})", "\"roots\" must be an array of objects"},
      {R"({"name": 7, "roots": []})", "\"name\" must be a text"},
      {R"({"roots": [)" + deep + "]}", "objects nested deeper than 128 levels"},
  };
  for (const auto& c : cases) {
    // Cut to 40 characters because the nested case is very long.
    SCOPED_TRACE(c.text.substr(0, 40));
    LogCapture cap;
    EXPECT_EQ(SceneDescription::Parse(c.text, "bad.scene.json"), nullptr);
    EXPECT_EQ(cap.Count(LogType::Error), 1u);
    EXPECT_TRUE(cap.Contains("Scene file 'bad.scene.json': " + c.why));
  }
}

TEST_F(DescribedSceneTest, AnAsynchronousLoadBuildsABudgetPerFrameHiddenUntilTheSceneIsWhole) {
  SceneManager::RegisterScene("Scenes_Town", town_);
  SceneManager::SetLoadBudget(2);
  EXPECT_TRUE(SceneManager::CanStreamedLevelBeLoaded("Scenes_Town"));
  auto op = SceneManager::LoadSceneAsync("Scenes_Town", LoadSceneMode::Additive);
  ASSERT_NE(op, nullptr);
  EXPECT_FLOAT_EQ(op->progress(), 0.0f);
  // Budget 2: Sky (1) and Square (3) in the first frame, Gate (2) in the
  // second, which completes the scene.
  struct Frame {
    float progress;
    bool done;
  };
  // The budget counts objects, but a root is never split: after Sky 1 of 2 is used, so Square
  // still starts and brings the frame to 4. Progress is then 0.9 * 4 / 6 = 0.6, as the building
  // fills only the first 0.9; 1.0 comes with completion.
  const Frame frames[] = {{0.9f * 4 / 6, false}, {1.0f, true}};
  for (const auto& f : frames) {
    // In the second round Square has already been built, yet Find must not return it.
    EXPECT_EQ(GameObject::Find("Square"), nullptr);  // nothing shows before the scene is whole
    Step();
    EXPECT_FLOAT_EQ(op->progress(), f.progress);
    EXPECT_EQ(op->isDone(), f.done);
  }
  Scene town = SceneManager::GetSceneByName("Scenes_Town");
  ASSERT_TRUE(town.isLoaded());
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "");  // additive: the active scene stays
  std::vector<std::string> roots;
  for (GameObject* g : town.GetRootGameObjects()) roots.push_back(g->name());
  EXPECT_EQ(roots, (std::vector<std::string>{"Sky", "Square", "Gate"}));
  // Find passes over inactive objects, so Npc reads as null although it was built; its sibling
  // Fountain shows that the children are there.
  GameObject* npc = GameObject::Find("Square/Npc");
  EXPECT_EQ(npc, nullptr);  // inactive as described
  ASSERT_NE(GameObject::Find("Square/Fountain"), nullptr);
  EXPECT_EQ(GameObject::Find("Square")->transform()->localPosition(), Vector3(1, 0, 2));
  EXPECT_EQ(GameObject::Find("Gate/Guard")->scene(), town);
  // The lifecycle runs once every root is there.
  Lines awake;
  for (const auto& l : Take())
    if (l.find(".Awake") != std::string::npos) awake.push_back(l);
  // The markers wake in root order, and both after Gate exists.
  EXPECT_EQ(awake, (Lines{"square.Awake square", "gate.Awake square"}));
  EXPECT_EQ(GameObject::Create("Later")->scene().name(), "");
}

TEST_F(DescribedSceneTest, ALoadThatIsNotAsynchronousBuildsTheWholeSceneInOneFrame) {
  SceneManager::RegisterScene("Scenes_Town", town_);
  // A budget of 1 would spread an asynchronous load over three frames, one root in each; a plain
  // load ignores it.
  SceneManager::SetLoadBudget(1);
  SceneManager::LoadScene("Scenes_Town");
  Step();
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Scenes_Town");
  EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 3);
  EXPECT_NE(GameObject::Find("Gate/Guard"), nullptr);
}

TEST_F(DescribedSceneTest, ASingleLoadElsewhereKeepsAScenePartlyBuilt) {
  SceneManager::RegisterScene("Scenes_Town", town_);
  SceneManager::SetLoadBudget(1);
  SceneManager::RegisterScene("Scenes_Login", [] { GameObject::Create("LoginRoot"); });
  auto op = SceneManager::LoadSceneAsync("Scenes_Town", LoadSceneMode::Additive);
  Step();  // Sky
  // A single load removes the scenes that are loaded. The town is still being built and does not
  // count as one, so Sky survives and its build goes on in the same frame.
  SceneManager::LoadScene("Scenes_Login");
  Step();  // the login scene replaces the loaded scenes; Square is built
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Scenes_Login");
  Step();  // Gate: the town is whole
  ASSERT_TRUE(op->isDone());
  EXPECT_EQ(SceneManager::GetSceneByName("Scenes_Town").rootCount(), 3);
  EXPECT_NE(GameObject::Find("Sky"), nullptr);
  EXPECT_NE(GameObject::Find("LoginRoot"), nullptr);
}

TEST_F(DescribedSceneTest, TheSourceDescribesScenesOfLoadedBundlesAndRegisteredOnesComeFirst) {
  std::vector<std::string> asked;
  SceneManager::SetDescriptionSource([&](const std::string& name) -> std::shared_ptr<const SceneDescription> {
    asked.push_back(name);
    // Null tells the manager that the source has no such scene, which makes the name unloadable.
    return name == "Scenes_Town" ? town_ : nullptr;
  });
  EXPECT_TRUE(SceneManager::CanStreamedLevelBeLoaded("Scenes_Town"));
  EXPECT_FALSE(SceneManager::CanStreamedLevelBeLoaded("Scenes_Home"));
  SceneManager::RegisterScene("Scenes_Login", [] { GameObject::Create("LoginRoot"); });
  EXPECT_TRUE(SceneManager::CanStreamedLevelBeLoaded("Scenes_Login"));
  // Scenes_Login is missing from the list because a registered scene is found before the source is
  // asked. The comparison stands ahead of the loads below, which may ask again.
  EXPECT_EQ(asked, (std::vector<std::string>{"Scenes_Town", "Scenes_Home"}));
  auto op = SceneManager::LoadSceneAsync("Scenes_Town", LoadSceneMode::Additive);
  ASSERT_NE(op, nullptr);
  Step();
  EXPECT_TRUE(op->isDone());
  EXPECT_NE(GameObject::Find("Gate"), nullptr);
  LogCapture cap;
  EXPECT_EQ(SceneManager::LoadSceneAsync("Scenes_Home", LoadSceneMode::Additive), nullptr);
  EXPECT_TRUE(cap.Contains("Scene 'Scenes_Home' cannot be loaded"));
}

TEST_F(DescribedSceneTest, CreatedScenesAndUnloadingAtOnce) {
  Scene loading = SceneManager::CreateScene("Loading");
  ASSERT_TRUE(loading.isLoaded());
  // The unnamed starting scene and the new one.
  EXPECT_EQ(SceneManager::sceneCount(), 2);
  {
    LogCapture cap;
    // A name already in use and an empty name both give an invalid scene and one error each.
    EXPECT_FALSE(SceneManager::CreateScene("Loading").IsValid());
    EXPECT_FALSE(SceneManager::CreateScene("").IsValid());
    EXPECT_EQ(cap.Count(LogType::Error), 2u);
  }
  // New objects go to the active scene, so Panel lands in Loading only because of this call.
  ASSERT_TRUE(SceneManager::SetActiveScene(loading));
  GameObject* panel = GameObject::Create("Panel");
  // Awake has already run inside AddComponent, before the label is set, so only later events such
  // as OnDestroy carry "panel".
  panel->AddComponent<Marker>()->label = "panel";
  EXPECT_EQ(panel->scene(), loading);
  Ref<GameObject> held(panel);
  {
    LogCapture cap;
    EXPECT_FALSE(SceneManager::UnloadSceneNow("Nowhere"));
    EXPECT_EQ(cap.Count(LogType::Warning), 1u);
  }
  Take();
  // The active scene goes too; the first one left becomes active.
  EXPECT_TRUE(SceneManager::UnloadSceneNow("Loading"));
  // No Step() comes in between: the handle reads null and OnDestroy has been recorded by the time
  // the call returns.
  EXPECT_FALSE(held);
  const Lines l = Take();
  EXPECT_NE(std::find(l.begin(), l.end(), "panel.OnDestroy"), l.end());
  EXPECT_FALSE(SceneManager::GetSceneByName("Loading").IsValid());
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  EXPECT_EQ(SceneManager::GetActiveScene(), SceneManager::GetSceneAt(0));
  EXPECT_EQ(GameObject::Create("After")->scene(), SceneManager::GetSceneAt(0));
  {
    LogCapture cap;
    // The empty name matches the starting scene. It is the last one left, so the call is refused
    // with a warning, and there is still an active scene for new objects.
    EXPECT_FALSE(SceneManager::UnloadSceneNow(""));  // the only scene stays
    EXPECT_EQ(cap.Count(LogType::Warning), 1u);
  }
  EXPECT_TRUE(SceneManager::CreateScene("Loading").isLoaded());  // the name is free again
}

}  // namespace
