// The panel manager: requests from the bundles (delivered now or later) and
// from the built-in resources, duplicate and destroyed panels, closing, and
// the fit of panels to screens wider than 2:1.
#include "script/panel_manager.h"

#include <cmath>

#include "engine/core/debug.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"
#include "script/auto_adjust_all_screen.h"
#include "script/lua_behaviour.h"
#include "script_fixture.h"

namespace script_test {
namespace {

using engine::GameObject;
using script::PanelManager;

// A resource layer whose bundle loads complete when the test says so.
class FakeResources : public script::PanelResources {
 public:
  void LoadPrefabAsync(const std::string& name, std::function<void(GameObject*)> done) override {
    ++loads[name];
    pending.push_back({name, std::move(done)});
  }
  GameObject* LoadFromLocalRes(const std::string& path) override {
    auto it = templates.find(path);
    return it == templates.end() ? nullptr : it->second;
  }
  void ReleaseResource(const std::string& name) override { ++releases[name]; }
  void Deliver() {
    auto now = std::move(pending);
    pending.clear();
    for (auto& [name, done] : now) done(templates.count(name) ? templates[name] : nullptr);
  }

  std::map<std::string, GameObject*> templates;
  std::vector<std::pair<std::string, std::function<void(GameObject*)>>> pending;
  std::map<std::string, int> loads, releases;
};

class PanelTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    PanelManager::SetResources(&res_);
    root_ = GameObject::Create("GUIRoot", true);
    root_->SetTag("GUIRoot");
    root_->rectTransform()->SetSizeDelta({2400.0f, 750.0f});
    res_.templates["UI_Test_Panel"] = Template("UI_Test_Panel");
    res_.templates["UIPrefab/UI_Logo_Panel"] = Template("UI_Logo_Panel");
  }
  void TearDown() override {
    PanelManager::SetResources(nullptr);
    engine::Screen::SetResolution(1334, 750);
    ScriptFixture::TearDown();
  }
  // A template with a stretched rect and three edge-following children.
  GameObject* Template(const std::string& name) {
    GameObject* t = GameObject::Create(name, true);
    auto* rt = t->rectTransform();
    rt->SetAnchorMin({0.0f, 0.0f});
    rt->SetAnchorMax({1.0f, 1.0f});
    rt->SetSizeDelta({10.0f, 10.0f});
    const std::pair<const char*, script::AllScreenAlignment> kids[] = {
        {"Left", script::AllScreenAlignment::LEFT},
        {"Right", script::AllScreenAlignment::RIGHT},
        {"Both", script::AllScreenAlignment::LEFT_AND_RIGHT},
        {"None", script::AllScreenAlignment::NONE}};
    for (const auto& [n, a] : kids) {
      GameObject* c = GameObject::Create(n, true);
      c->transform()->SetParent(t->transform(), false);
      c->AddComponent<script::AutoAdjustAllScreen>()->Align = a;
      c->rectTransform()->SetOffsetMin({10.0f, 0.0f});
      c->rectTransform()->SetOffsetMax({20.0f, 0.0f});
    }
    t->SetActive(false);
    return t;
  }

  FakeResources res_;
  GameObject* root_ = nullptr;
};

TEST_F(PanelTest, DuplicateArrivalGivesItsTemplateBack) {
  int created = 0;
  PanelManager::CreatePanel("UI_Test_Panel", [&](GameObject*) { ++created; }, false);
  PanelManager::CreatePanel("UI_Test_Panel", [&](GameObject*) { ++created; }, false);
  EXPECT_EQ(res_.loads["UI_Test_Panel"], 2);  // both requests load
  engine::LogCapture log;
  res_.Deliver();
  EXPECT_EQ(created, 1);
  PanelManager::CreatePanel("UI_Nothing_Panel", [&](GameObject*) { ++created; }, false);
  res_.Deliver();  // no template: logged, no panel
  EXPECT_EQ(created, 1);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "PanelManager::LoadPrefab::InvalidPrefab, path=UI_Nothing_Panel"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "UI_Test_Panel panel has existed that can NOT create again"));
  EXPECT_EQ(res_.releases["UI_Test_Panel"], 1);  // the second load's reference
  EXPECT_EQ(PanelManager::OpenCount(), 1u);
  GameObject* panel = PanelManager::Find("UI_Test_Panel");
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->transform()->parent(), root_->transform());
  EXPECT_EQ(panel->layer(), PanelManager::kUILayer);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_NE(panel->GetComponent<script::LuaBehaviour>(), nullptr);

  PanelManager::ClosePanelUI(panel);
  EXPECT_EQ(res_.releases["UI_Test_Panel"], 2);
  EXPECT_EQ(PanelManager::OpenCount(), 0u);
  EXPECT_EQ(PanelManager::ReverseCount(), 0u);
}

// Script requests in flight keep their own function, self and name: each
// panel reaches the function of its request with that request's self, a
// completion copied by the load serves as the one it copied did, one the load
// drops unanswered takes nothing with it, and a later request works as well.
TEST_F(PanelTest, ScriptRequestsInFlightKeepTheirOwnFunctionSelfAndName) {
  Start();
  res_.templates["UI_Other_Panel"] = Template("UI_Other_Panel");
  ASSERT_TRUE(Run(R"(
    got = {}
    local PM = ClientFramework.PanelManager
    function done(self, panel) got[#got + 1] = self.tag .. ':' .. panel.name end
    PM.CreatePanel('UI_Test_Panel', done, {tag = 'a'})
    PM.CreatePanel('UI_Dropped_Panel', done, {tag = 'dropped'})
    PM.CreatePanel('UI_Other_Panel', done, {tag = 'b'})
  )"));
  auto pending = std::move(res_.pending);
  res_.pending.clear();
  ASSERT_EQ(pending.size(), 3u);
  EXPECT_EQ(pending[1].first, "UI_Dropped_Panel");
  const std::function<void(GameObject*)> copy = pending[2].second;
  pending[2].second = nullptr;  // the load keeps only its copy
  pending[1].second = nullptr;  // and drops this one unanswered
  copy(res_.templates["UI_Other_Panel"]);
  pending[0].second(res_.templates["UI_Test_Panel"]);
  ASSERT_TRUE(Run("n, r1, r2 = #got, got[1], got[2]"));
  EXPECT_EQ(Num("n"), 2);
  EXPECT_EQ(Str("r1"), "b:UI_Other_Panel");
  EXPECT_EQ(Str("r2"), "a:UI_Test_Panel");
  EXPECT_TRUE(PanelManager::IsOpen("UI_Other_Panel"));
  EXPECT_FALSE(PanelManager::IsOpen("UI_Dropped_Panel"));

  res_.templates["UI_Dropped_Panel"] = Template("UI_Dropped_Panel");
  ASSERT_TRUE(Run("ClientFramework.PanelManager.CreatePanel('UI_Dropped_Panel', done, {tag = 'c'})"));
  res_.Deliver();
  ASSERT_TRUE(Run("n, r3 = #got, got[3]"));
  EXPECT_EQ(Num("n"), 3);
  EXPECT_EQ(Str("r3"), "c:UI_Dropped_Panel");
  EXPECT_EQ(PanelManager::OpenCount(), 3u);
  PanelManager::ClosePanelUI(PanelManager::Find("UI_Test_Panel"));
  EXPECT_EQ(res_.releases["UI_Test_Panel"], 1);
  EXPECT_EQ(PanelManager::OpenCount(), 2u);
  EXPECT_EQ(PanelManager::ReverseCount(), 2u);
}

TEST_F(PanelTest, PanelDestroyedElsewhereDoesNotBlockItsName) {
  PanelManager::CreatePanel("UI_Test_Panel", nullptr, false);
  res_.Deliver();
  GameObject* first = PanelManager::Find("UI_Test_Panel");
  ASSERT_TRUE(first);
  engine::Object::DestroyImmediate(first);  // not through ClosePanelUI
  GameObject* second = nullptr;
  PanelManager::CreatePanel("UI_Test_Panel", [&](GameObject* p) { second = p; }, false);
  res_.Deliver();
  ASSERT_TRUE(second);
  EXPECT_EQ(PanelManager::OpenCount(), 1u);
  EXPECT_EQ(PanelManager::ReverseCount(), 1u);
  EXPECT_EQ(res_.releases["UI_Test_Panel"], 1);  // the lost panel's template went back
}

TEST_F(PanelTest, LocalNamesShortNamesAndCloseForms) {
  GameObject* logo = nullptr;
  PanelManager::CreatePanel("UIPrefab/UI_Logo_Panel", [&](GameObject* p) { logo = p; }, true);
  ASSERT_TRUE(logo);  // inside the call
  EXPECT_EQ(logo->name(), "UI_Logo_Panel");
  EXPECT_TRUE(PanelManager::IsOpen("UIPrefab/UI_Logo_Panel"));
  EXPECT_EQ(PanelManager::ShortName("ui_bag_panel.kyrel3d"), "ui_bag_panel");
  PanelManager::ClosePanelUI(logo, true);
  EXPECT_EQ(res_.releases.count("UIPrefab/UI_Logo_Panel"), 0u);

  engine::LogCapture log;
  PanelManager::CreatePanel("UIPrefab/Missing", [&](GameObject*) { FAIL(); }, true);
  EXPECT_TRUE(log.Contains("PanelManager::LoadPrefab::InvalidPrefab, path=UIPrefab/Missing, local=True"));

  GameObject* stray = GameObject::Create("Stray");
  PanelManager::ClosePanelUI(stray);  // unregistered: destroyed, nothing released
  PanelManager::ClosePanelUI(nullptr);
  EXPECT_TRUE(res_.releases.empty());
  PanelManager::Clear();
  EXPECT_EQ(PanelManager::OpenCount(), 0u);
}

TEST_F(PanelTest, GetInstAttachesOnceToTheFirstHost) {
  GameObject* host = GameObject::Create("UIHost");
  PanelManager* pm = PanelManager::GetInst(host);
  ASSERT_TRUE(pm);
  EXPECT_EQ(pm->gameObject(), host);
  EXPECT_EQ(PanelManager::GetInst(GameObject::Create("Other")), pm);  // later hosts are ignored
  EXPECT_EQ(PanelManager::GetInst(), pm);
  engine::SceneManager::RegisterScene("Scenes_Empty", [] {});
  engine::SceneManager::LoadScene("Scenes_Empty");
  Step(0.016f);
  EXPECT_TRUE(engine::Ref<PanelManager>(pm));  // kept across scene loads
}

struct FitCase {
  int w, h;
  bool fitted;
  float inset;
};

TEST_F(PanelTest, WideScreenFit) {
  const FitCase cases[] = {
      {2400, 1080, true, (2400.0f - 2160.0f) * 0.5f * 750.0f / 1080.0f},  // 83.33
      {2160, 1080, false, 0.0f},                                          // exactly 2:1
      {1334, 750, false, 0.0f},
  };
  for (const auto& c : cases) {
    engine::Screen::SetResolution(c.w, c.h);
    GameObject* panel = nullptr;
    PanelManager::CreatePanel("UI_Test_Panel", [&](GameObject* p) { panel = p; }, false);
    res_.Deliver();
    ASSERT_TRUE(panel);
    auto* rt = panel->rectTransform();
    auto child = [&](const char* n) { return panel->transform()->Find(n)->gameObject()->rectTransform(); };
    if (c.fitted) {
      EXPECT_FLOAT_EQ(rt->anchorMin().x, 0.0f);
      EXPECT_FLOAT_EQ(rt->anchorMax().x, 0.0f);
      EXPECT_FLOAT_EQ(rt->sizeDelta().x, 1500.0f);
      EXPECT_NEAR(rt->offsetMin().x, c.inset, 1e-3);
      EXPECT_NEAR(c.inset, 83.333f, 1e-3);
      EXPECT_NEAR(child("Left")->offsetMin().x, 10.0f - c.inset, 1e-3);
      EXPECT_NEAR(child("Left")->offsetMax().x, 20.0f - c.inset, 1e-3);
      EXPECT_NEAR(child("Right")->offsetMin().x, 10.0f + c.inset, 1e-3);
      EXPECT_NEAR(child("Both")->offsetMin().x, 10.0f - c.inset, 1e-3);
      EXPECT_NEAR(child("Both")->offsetMax().x, 20.0f + c.inset, 1e-3);
    } else {
      EXPECT_FLOAT_EQ(rt->anchorMax().x, 1.0f);  // still stretched
      EXPECT_FLOAT_EQ(child("Left")->offsetMin().x, 10.0f);
    }
    EXPECT_FLOAT_EQ(child("None")->offsetMin().x, 10.0f);
    EXPECT_FLOAT_EQ(rt->sizeDelta().y, 0.0f);  // the size delta is always zeroed
    PanelManager::ClosePanelUI(panel);
    Step(0.016f);
  }
}

// The manager gives every panel's root the size of the root it hangs under
// (a size delta of 0 over its anchors): a template whose root has a size of
// its own loses it, and one with point anchors then shows nothing, so the
// manager says so, naming the panel and the size it dropped.
TEST_F(PanelTest, ARootWithASizeOfItsOwnIsWarnedAboutWhenTheManagerDropsIt) {
  struct Case {
    const char* name;
    engine::Vector2 anchorMax;
    engine::Vector2 size;
    const char* warned;  // empty: no warning
  } cases[] = {
      {"UI_Stretched_Panel", {1.0f, 1.0f}, {0.0f, 0.0f}, ""},
      {"UI_Boxed_Panel", {0.0f, 0.0f}, {300.0f, 200.5f},
       "[PanelManager] the root of panel UI_Boxed_Panel has a size of its own (300x200.5), which the panel manager "
       "sets to 0x0"},
      {"UI_Padded_Panel", {1.0f, 1.0f}, {0.0f, -20.0f}, "the root of panel UI_Padded_Panel has a size of its own (0x-20)"},
  };
  for (const auto& c : cases) {
    GameObject* t = Template(c.name);
    t->rectTransform()->SetAnchorMax(c.anchorMax);
    t->rectTransform()->SetSizeDelta(c.size);
    res_.templates[c.name] = t;
    engine::LogCapture log;
    GameObject* panel = nullptr;
    PanelManager::CreatePanel(c.name, [&](GameObject* p) { panel = p; }, false);
    res_.Deliver();
    ASSERT_TRUE(panel) << c.name;
    EXPECT_EQ(panel->rectTransform()->sizeDelta(), engine::Vector2(0.0f)) << c.name;
    if (*c.warned)
      EXPECT_TRUE(log.Contains(engine::LogType::Warning, c.warned)) << c.name;
    else
      EXPECT_EQ(log.Count(engine::LogType::Warning), 0u) << c.name;
    PanelManager::ClosePanelUI(panel);
    Step(0.016f);
  }
}

TEST_F(PanelTest, ScriptCreatedPanelGetsCanvasAndRaycasterAndAwake) {
  files_["Main.lua"] =
      "UI_Test_Panel = {}\n"
      "function UI_Test_Panel.Awake(go) AWOKE = go.name end\n"
      "function Main() end";
  Start();
  ASSERT_TRUE(Run("SELF = { n = 0 }\n"
                  "ClientFramework.PanelManager.CreatePanel('UI_Test_Panel', function(self, panel)\n"
                  "  self.n = self.n + 1; GOT = panel end, SELF)"));
  res_.Deliver();
  GameObject* panel = PanelManager::Find("UI_Test_Panel");
  ASSERT_TRUE(panel);
  EXPECT_EQ(Str("AWOKE"), "UI_Test_Panel");
  ASSERT_TRUE(Run("N = SELF.n; SAME = GOT.name"));
  EXPECT_EQ(Num("N"), 1);
  EXPECT_EQ(Str("SAME"), "UI_Test_Panel");
  auto* canvas = panel->GetComponent<engine::Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_TRUE(canvas->overrideSorting);
  EXPECT_NE(panel->GetComponent<engine::GraphicRaycaster>(), nullptr);
  ASSERT_TRUE(Run("ClientFramework.PanelManager.ClosePanelUI(GOT)"));
  EXPECT_EQ(res_.releases["UI_Test_Panel"], 1);
}


// A panel whose template carries its own LuaBehaviour (and another
// behaviour) is named, placed under the panel root and put on the UI layer
// before any of them wakes: its script module hears Awake under the panel's
// name, with the panel where it will stay, for a script's panel and a
// native screen's alike.
TEST_F(PanelTest, ATemplatesOwnBehaviourWakesUnderThePanelsNameInItsPlace) {
  files_["Main.lua"] =
      "UI_Carry_Panel = {}\n"
      "function UI_Carry_Panel.Awake(go)\n"
      "  AWOKE = go.name; LAYER = go.layer; PARENT = go.transform.parent and go.transform.parent.gameObject.name\n"
      "end\n"
      "function Main() end";
  Start();
  GameObject* t = Template("UI_Carry_Panel");
  t->AddComponent<script::LuaBehaviour>();
  res_.templates["UI_Carry_Panel"] = t;
  res_.templates["UIPrefab/UI_Carry_Panel"] = t;
  const struct {
    const char* name;
    const char* key;  // the name the panel is registered under
    std::function<void()> open;
  } cases[] = {
      {"a script's panel", "UI_Carry_Panel", [&] {
         ASSERT_TRUE(Run("ClientFramework.PanelManager.CreatePanel('UI_Carry_Panel', function() end, {})"));
         res_.Deliver();
       }},
      {"a native screen's built-in panel", "UIPrefab/UI_Carry_Panel",
       [&] { PanelManager::CreatePanel("UIPrefab/UI_Carry_Panel", [](GameObject*) {}, true); }},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Run("AWOKE, LAYER, PARENT = nil, nil, nil")) << c.name;
    c.open();
    GameObject* panel = PanelManager::Find(c.key);
    ASSERT_TRUE(panel) << c.name;
    EXPECT_EQ(panel->GetComponents<script::LuaBehaviour>().size(), 1u) << c.name;
    EXPECT_EQ(Str("AWOKE"), "UI_Carry_Panel") << c.name;
    EXPECT_EQ(Num("LAYER"), PanelManager::kUILayer) << c.name;
    EXPECT_EQ(Str("PARENT"), "GUIRoot") << c.name;
    PanelManager::ClosePanelUI(panel, true);
    Step(0.016f);
  }
}

}  // namespace
}  // namespace script_test
