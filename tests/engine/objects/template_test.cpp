#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/objects/component_registry.h"
#include "engine/core/debug.h"
#include "engine/objects/template.h"
#include "engine/engine_fixture.h"

namespace {

using namespace engine;
using enginetest::EngineTest;
using enginetest::Events;

// A component described to the registry by its properties.
struct Picture : Behaviour {
  std::string sprite;
  float alpha = 1.0f;
  std::string spriteAtAwake;
  void Awake() override { spriteAtAwake = sprite; }
};

// Copies itself through CopyFrom instead of the registry.
struct Counter : Behaviour {
  int value = 0;
  std::vector<int> history;
  void CopyFrom(const Component& other) override {
    const auto& o = static_cast<const Counter&>(other);
    value = o.value;
    history = o.history;
  }
};

class TemplateTest : public EngineTest {
 protected:
  // The suite's kinds, registered anew after each reset of the world.
  static void RegisterKinds() {
    ComponentRegistry::Register<Picture>(
        "Picture",
        [](const Picture& p, nlohmann::json& j) {
          j["sprite"] = p.sprite;
          j["alpha"] = p.alpha;
        },
        [](Picture& p, const nlohmann::json& j) {
          if (j.contains("sprite")) p.sprite = j.at("sprite").get<std::string>();
          if (j.contains("alpha")) p.alpha = j.at("alpha").get<float>();
        });
    ComponentRegistry::Register<Counter>("Counter");
  }
  void SetUp() override {
    EngineTest::SetUp();
    RegisterKinds();
  }
};

const char* kPanel = R"({
  "name": "Panel", "layer": 5, "tag": "UI",
  "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-20, -20],
  "components": [ { "type": "Picture", "sprite": "bg", "alpha": 0.5 },
                  { "type": "NoSuchThing", "x": 1 } ],
  "children": [
    { "name": "Title", "anchoredPosition": [0, -30], "sizeDelta": [200, 40],
      "components": [ { "type": "Picture", "sprite": "title", "enabled": false } ] },
    { "name": "Hidden", "active": false, "rotation": [0, 0, -90], "scale": [2, 2, 2],
      "components": [ { "type": "Picture", "sprite": "h" } ] },
    { "name": "Plain", "rect": false, "position": [1, 2, 3] }
  ]
})";

TEST_F(TemplateTest, InstantiateBuildsTheTreeWithPropertiesBeforeAwake) {
  auto tpl = Template::Parse(kPanel, "panel.json");
  ASSERT_TRUE(tpl);
  EXPECT_EQ(tpl->name(), "Panel");
  GameObject* canvas = GameObject::Create("Canvas", true);
  canvas->rectTransform()->SetSizeDelta({800, 600});
  LogCapture cap;
  GameObject* panel = Object::Instantiate(*tpl, canvas->transform());
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(cap.Contains(LogType::Warning, "NoSuchThing"));
  EXPECT_EQ(panel->name(), "Panel(Clone)");
  EXPECT_EQ(panel->layer(), 5);
  EXPECT_EQ(panel->tag(), "UI");
  EXPECT_EQ(panel->transform()->parent(), canvas->transform());
  ASSERT_NE(panel->rectTransform(), nullptr);
  EXPECT_EQ(panel->rectTransform()->rect().size(), Vector2(780, 580));
  auto* pic = panel->GetComponent<Picture>();
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->sprite, "bg");
  EXPECT_FLOAT_EQ(pic->alpha, 0.5f);
  EXPECT_EQ(pic->spriteAtAwake, "bg");  // properties were in place for Awake

  Transform* title = panel->transform()->Find("Title");
  ASSERT_NE(title, nullptr);
  ASSERT_NE(title->gameObject()->rectTransform(), nullptr);  // rect because its parent is
  EXPECT_EQ(title->gameObject()->rectTransform()->anchoredPosition(), Vector2(0, -30));
  EXPECT_FALSE(title->GetComponent<Picture>()->enabled());

  Transform* hidden = panel->transform()->Find("Hidden");
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(hidden->gameObject()->activeSelf());
  EXPECT_EQ(hidden->GetComponent<Picture>()->spriteAtAwake, "");  // not awake yet
  EXPECT_NEAR(hidden->localEulerAngles().z, 270.0f, 1e-3f);
  EXPECT_EQ(hidden->localScale(), Vector3(2, 2, 2));
  hidden->gameObject()->SetActive(true);
  EXPECT_EQ(hidden->GetComponent<Picture>()->spriteAtAwake, "h");

  Transform* plain = panel->transform()->Find("Plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->gameObject()->rectTransform(), nullptr);
  EXPECT_EQ(plain->localPosition(), Vector3(1, 2, 3));

  // A template is a prototype: a second copy is independent of the first.
  GameObject* second = Object::Instantiate(*tpl);
  second->GetComponent<Picture>()->sprite = "changed";
  EXPECT_EQ(pic->sprite, "bg");
  EXPECT_EQ(second->transform()->parent(), nullptr);
}

TEST_F(TemplateTest, BrokenTemplatesAreErrorLinesNotCrashes) {
  LogCapture cap;
  EXPECT_FALSE(Template::Parse("{ \"name\": ", "bad.json"));
  EXPECT_TRUE(cap.Contains(LogType::Error, "bad.json"));
  EXPECT_FALSE(Template::Parse("[1, 2]", "list.json"));
  EXPECT_EQ(Object::Instantiate(Template()), nullptr);

  // Wrong shapes are skipped with a warning; the rest is built.
  auto tpl = Template::Parse(R"({ "name": 7, "position": [1, "x", 3], "scale": [1, 1],
      "components": [ 5, { "type": 3 }, { "type": "Picture", "alpha": "loud" } ],
      "children": { "not": "a list" } })");
  ASSERT_TRUE(tpl);
  cap.Clear();
  GameObject* go = Object::Instantiate(*tpl);
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->name(), "GameObject(Clone)");
  EXPECT_EQ(go->transform()->localPosition(), Vector3(0));
  EXPECT_NE(go->GetComponent<Picture>(), nullptr);
  EXPECT_TRUE(cap.Contains(LogType::Error, "Picture"));  // the bad alpha
  EXPECT_GE(cap.Count(LogType::Warning), 4u);
}

// A node's own numbers past what they go into (1e39 past a float, a layer
// past an int) are warnings naming the key and change nothing, as a wrong
// shape is: before, the placement read as an infinity and put the object's
// children where no number is, and the layer wrapped round to another one.
TEST_F(TemplateTest, NumbersPastWhatTheNodeHoldsAreWarningsAndNoChange) {
  struct Case {
    const char* node;  // the root's keys, as the template's text has them
    const char* key;
  };
  const Case cases[] = {
      {R"("position": [1e39, 0, 0])", "position"},
      {R"("position": [0, -1e39, 0])", "position"},
      {R"("rotation": [0, 1e39, 0])", "rotation"},
      {R"("scale": [1, 1, 1e39])", "scale"},
      {R"("sizeDelta": [1e39, 10])", "sizeDelta"},
      {R"("anchoredPosition": [0, 1e300])", "anchoredPosition"},
      {R"("layer": 4294967301)", "layer"},
      {R"("layer": -4294967291)", "layer"},
      {R"("hideFlags": 8589934594)", "hideFlags"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.node);
    auto tpl = Template::Parse(std::string(R"({"name": "Root", )") + k.node +
                               R"(, "children": [{"name": "Child", "position": [1, 2, 3]}]})");
    ASSERT_TRUE(tpl);
    LogCapture cap;
    GameObject* go = Object::Instantiate(*tpl);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(cap.lines().size(), 1u);
    EXPECT_TRUE(cap.Contains(LogType::Warning, std::string("'Root': \"") + k.key + "\""));
    EXPECT_EQ(go->layer(), 0);
    EXPECT_EQ(go->hideFlags(), 0);
    EXPECT_EQ(go->transform()->localPosition(), Vector3(0));
    EXPECT_EQ(go->transform()->localScale(), Vector3(1));
    if (RectTransform* r = go->rectTransform()) {
      EXPECT_EQ(r->sizeDelta(), Vector2(100, 100));
      EXPECT_EQ(r->anchoredPosition(), Vector2(0));
    }
    Transform* child = go->transform()->Find("Child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->position(), Vector3(1, 2, 3));
    Object::DestroyImmediate(go);
  }
}

// A bundle's template nested 20,000 objects deep (12 KB once deflated) ran
// the stack out while it was built; it is built down to the depth limit, the
// rest left out with an error, and it can be copied and destroyed.
TEST_F(TemplateTest, ATemplateNestedTooDeepIsCutAtTheLimitNotACrash) {
  constexpr int kDepth = 20000;
  std::string text;
  for (int i = 0; i < kDepth; ++i) text += R"({"name":"n","children":[)";
  text += "{}";
  for (int i = 0; i < kDepth; ++i) text += "]}";
  auto tpl = Template::Parse(text, "deep.json");
  ASSERT_TRUE(tpl);
  LogCapture cap;
  GameObject* go = Object::Instantiate(*tpl);
  ASSERT_NE(go, nullptr);
  int depth = 1;
  for (Transform* t = go->transform(); t->childCount() > 0; t = t->GetChild(0)) ++depth;
  EXPECT_EQ(depth, 256);
  EXPECT_TRUE(cap.Contains(LogType::Error, "nested deeper than 256 levels"));
  GameObject* copy = Object::Instantiate(go);
  ASSERT_NE(copy, nullptr);
  Object::DestroyImmediate(copy);
  Object::DestroyImmediate(go);

  // At the limit itself nothing is left out.
  std::string fits;
  for (int i = 1; i < 256; ++i) fits += R"({"children":[)";
  fits += "{}";
  for (int i = 1; i < 256; ++i) fits += "]}";
  cap.Clear();
  GameObject* whole = Object::Instantiate(*Template::Parse(fits, "fits.json"));
  depth = 1;
  for (Transform* t = whole->transform(); t->childCount() > 0; t = t->GetChild(0)) ++depth;
  EXPECT_EQ(depth, 256);
  EXPECT_FALSE(cap.Contains(LogType::Error, "nested deeper"));
}

// A copy of a nested tree names its root once with the suffix (long names
// too) and keeps every other name and the order of the children at every
// level; a copy of a copy adds the suffix again.
TEST_F(TemplateTest, InstantiateKeepsTheNamesAndOrderOfANestedTree) {
  struct Node {
    const char* name;
    const char* parent;
  };
  const Node nodes[] = {{"UI_Tutorial_Guide_Panel", nullptr}, {"Mask", "UI_Tutorial_Guide_Panel"},
                        {"A_child_with_a_long_name", "UI_Tutorial_Guide_Panel"}, {"Inner", "Mask"},
                        {"Inner", "Mask"}, {"Deepest_child_of_all_of_them", "Inner"}, {"Last", "UI_Tutorial_Guide_Panel"}};
  std::map<std::string, GameObject*> made;
  GameObject* root = nullptr;
  for (const Node& n : nodes) {
    GameObject* go = GameObject::Create(n.name, true);
    if (n.parent) go->transform()->SetParent(made[n.parent]->transform(), false);
    else root = go;
    made[n.name] = go;
  }
  // The names of a tree, depth first, with their depths.
  auto describe = [](GameObject* top) {
    std::vector<std::string> out;
    auto walk = [&](auto& self, Transform* t, int depth) -> void {
      out.push_back(std::to_string(depth) + ":" + t->gameObject()->name());
      for (int i = 0; i < t->childCount(); ++i) self(self, t->GetChild(i), depth + 1);
    };
    walk(walk, top->transform(), 0);
    return out;
  };
  std::vector<std::string> expected = describe(root);
  expected[0] = "0:UI_Tutorial_Guide_Panel(Clone)";

  GameObject* copy = Object::Instantiate(root);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(describe(copy), expected);
  GameObject* again = Object::Instantiate(copy);
  ASSERT_NE(again, nullptr);
  expected[0] = "0:UI_Tutorial_Guide_Panel(Clone)(Clone)";
  EXPECT_EQ(describe(again), expected);
  GameObject* small = Object::Instantiate(made["Last"]);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->name(), "Last(Clone)");
}

TEST_F(TemplateTest, InstantiateCopiesALiveTreeIndependently) {
  GameObject* parent = GameObject::Create("Parent");
  parent->transform()->SetPosition({10, 0, 0});
  parent->transform()->SetLocalScale({2, 2, 2});
  GameObject* orig = GameObject::Create("Hero");
  orig->transform()->SetParent(parent->transform(), false);
  orig->transform()->SetLocalPosition({1, 0, 0});
  orig->SetTag("Player");
  auto* pic = orig->AddComponent<Picture>();
  pic->sprite = "hero";
  auto* counter = orig->AddComponent<Counter>();
  counter->value = 3;
  counter->history = {1, 2, 3};
  counter->SetEnabled(false);
  GameObject* weapon = GameObject::Create("Weapon");
  weapon->transform()->SetParent(orig->transform(), false);
  weapon->SetActive(false);
  weapon->AddComponent<Picture>()->sprite = "sword";

  GameObject* copy = Object::Instantiate(orig);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Hero(Clone)");
  EXPECT_EQ(copy->tag(), "Player");
  EXPECT_EQ(copy->transform()->parent(), nullptr);
  EXPECT_TRUE(Approximately(copy->transform()->position(), orig->transform()->position()));
  auto* cpic = copy->GetComponent<Picture>();
  ASSERT_NE(cpic, nullptr);
  EXPECT_NE(cpic, pic);
  EXPECT_EQ(cpic->spriteAtAwake, "hero");
  auto* ccount = copy->GetComponent<Counter>();
  ASSERT_NE(ccount, nullptr);
  EXPECT_EQ(ccount->value, 3);
  EXPECT_EQ(ccount->history, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(ccount->enabled());
  Transform* cw = copy->transform()->Find("Weapon");
  ASSERT_NE(cw, nullptr);
  EXPECT_NE(cw, weapon->transform());
  EXPECT_FALSE(cw->gameObject()->activeSelf());
  EXPECT_EQ(cw->GetComponent<Picture>()->sprite, "sword");

  // Changes to either side do not reach the other; destroying the original leaves the copy.
  ccount->history.push_back(4);
  cpic->sprite = "other";
  EXPECT_EQ(counter->history.size(), 3u);
  EXPECT_EQ(pic->sprite, "hero");
  Ref<GameObject> hcopy(copy), hcw(cw->gameObject());
  Object::DestroyImmediate(orig);
  Step();
  EXPECT_TRUE(hcopy);
  EXPECT_TRUE(hcw);

  // Under a parent: local values kept, or world placement kept.
  GameObject* src = GameObject::Create("Src");
  src->transform()->SetPosition({1, 2, 3});
  GameObject* local = Object::Instantiate(src, parent->transform(), false);
  EXPECT_TRUE(Approximately(local->transform()->localPosition(), Vector3(1, 2, 3)));
  GameObject* world = Object::Instantiate(src, parent->transform(), true);
  EXPECT_TRUE(Approximately(world->transform()->position(), Vector3(1, 2, 3)));
  EXPECT_EQ(world->transform()->parent(), parent->transform());
}

TEST_F(TemplateTest, FromObjectRoundTrips) {
  GameObject* go = GameObject::Create("Button", true);
  go->rectTransform()->SetSizeDelta({160, 30});
  go->AddComponent<Picture>()->sprite = "btn";
  GameObject* label = GameObject::Create("Label", true);
  label->transform()->SetParent(go->transform(), false);
  Template t = Template::FromObject(go);
  EXPECT_EQ(t.tree()["components"][0]["type"], "Picture");
  GameObject* copy = Object::Instantiate(t);
  EXPECT_EQ(copy->rectTransform()->sizeDelta(), Vector2(160, 30));
  EXPECT_EQ(copy->GetComponent<Picture>()->sprite, "btn");
  EXPECT_NE(copy->transform()->Find("Label"), nullptr);
}

}  // namespace
