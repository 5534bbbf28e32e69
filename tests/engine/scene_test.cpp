/*
 * Drives scene changes through SceneManager and checks what survives them, frame by frame. A scene
 * here is a builder callback registered under a name, and the objects it creates are the scene's
 * content. Tests request a load or unload, then call Step() to let it take effect, so checks
 * placed before the step see the old state. Recorder components log lifecycle calls that Take()
 * hands back, which lets a test check order as well as outcome.
 */
#include <gtest/gtest.h>

#include "engine/debug.h"
#include "engine_fixture.h"

namespace {

using namespace engine;
using enginetest::EngineTest;
using enginetest::Events;
using enginetest::Lines;
using enginetest::Recorder;

class SceneTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SceneManager::RegisterScene("Scenes_Login", [] { GameObject::Create("LoginRoot")->AddComponent<Recorder>("login"); });
    SceneManager::RegisterScene("Scenes_Town", [] {
      GameObject* town = GameObject::Create("TownRoot");
      GameObject* npc = GameObject::Create("Npc");
      // Parenting Npc leaves TownRoot as the scene's one root, which the root count and the
      // "TownRoot/Npc" lookup further down rely on.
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
  // Raw pointers to destroyed objects can't be tested, so survival is read from these handles,
  // which turn false once their object is gone. The kid was never passed to DontDestroyOnLoad
  // itself and must survive through its parent.
  Ref<GameObject> hk(keeper), hkid(kid), hl(loose);
  // Drops the lines logged while the objects were set up, so that l[0] below is the first line
  // caused by the load.
  Take();

  SceneManager::LoadScene("Scenes_Login");
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "");
  EXPECT_EQ(GameObject::Find("LoginRoot"), nullptr);
  Step();
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Scenes_Login");
  EXPECT_TRUE(hk);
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
  EXPECT_NE(std::find(l.begin(), l.end(), "login.Start"), l.end());

  SceneManager::LoadScene("Scenes_Town");
  Step();
  EXPECT_EQ(GameObject::Find("LoginRoot"), nullptr);
  EXPECT_NE(GameObject::Find("TownRoot/Npc"), nullptr);
  EXPECT_TRUE(hk);
  // Npc is a child and GameManager belongs to the DontDestroyOnLoad scene, so TownRoot alone is
  // counted.
  EXPECT_EQ(SceneManager::GetActiveScene().GetRootGameObjects().size(), 1u);
}

// Only the warning tells the caller of the refusal: the child stays under its parent and is
// destroyed with the old scene at the next single load.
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
  // Town and Overlay make two; the unload below brings the count back to one without touching
  // Town's objects.
  EXPECT_EQ(SceneManager::sceneCount(), 2);
  // Objects made after the load go to the active scene again.
  EXPECT_EQ(GameObject::Create("Later")->scene().name(), "Scenes_Town");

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
  op->OnCompleted([&completed](AsyncOperation&) { completed = true; });
  EXPECT_FALSE(op->isDone());
  Step();
  EXPECT_TRUE(op->isDone());
  EXPECT_TRUE(completed);
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Scenes_Login");

  auto held = SceneManager::LoadSceneAsync("Scenes_Town");
  held->SetAllowSceneActivation(false);
  // However many frames pass, a load that may not activate stays at 0.9 and the old scene stays
  // active; one step after permission is given finishes it.
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_FALSE(held->isDone());
  EXPECT_FLOAT_EQ(held->progress(), 0.9f);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Scenes_Login");
  held->SetAllowSceneActivation(true);
  Step();
  EXPECT_TRUE(held->isDone());
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Scenes_Town");
  // One entry per finished load: the three held frames add none.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, LoadSceneMode>>{{"Scenes_Login", LoadSceneMode::Single},
                                                                      {"Scenes_Town", LoadSceneMode::Single}}));
}

TEST_F(SceneTest, UnknownSceneIsAnErrorLineAndNothingHappens) {
  GameObject* go = GameObject::Create("Stay");
  Ref<GameObject> h(go);
  LogCapture cap;
  SceneManager::LoadScene("Scenes_Nowhere");
  EXPECT_EQ(SceneManager::LoadSceneAsync("Scenes_Nowhere"), nullptr);
  Step();
  // One error from each of the two requests, the plain and the async one; the step between adds no
  // more.
  EXPECT_EQ(cap.Count(LogType::Error), 2u);
  EXPECT_TRUE(cap.Contains("Scenes_Nowhere"));
  EXPECT_TRUE(h);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "");
}

TEST_F(SceneTest, ResolverSuppliesUnregisteredScenes) {
  SceneManager::SetBuilderResolver([](const std::string& name) -> SceneManager::Builder {
    // An empty builder means the resolver doesn't know the name.
    if (name != "FromBundle") return {};
    return [] { GameObject::Create("BundleRoot"); };
  });
  SceneManager::LoadScene("FromBundle");
  Step();
  // Cleared only after the step, so the resolver is in place whether the name is looked up at the
  // request or when the scene is built.
  SceneManager::SetBuilderResolver(nullptr);
  EXPECT_NE(GameObject::Find("BundleRoot"), nullptr);
}

TEST_F(SceneTest, LoadRequestedWhileBuildingAppliesNextFrame) {
  // The builder itself asks for another load. That request must not replace Boot within the same
  // step: the first step ends with Boot active, the second with Scenes_Login.
  SceneManager::RegisterScene("Boot", [] { SceneManager::LoadScene("Scenes_Login"); });
  SceneManager::LoadScene("Boot");
  Step();
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Boot");
  Step();
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Scenes_Login");
}

}  // namespace
