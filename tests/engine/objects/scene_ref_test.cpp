// References that scene data keeps to other objects of the scene: a path
// below the owner or from a root of its scene, looked up once its build has
// made every object and before any of them wakes; saved as the path back.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/engine_fixture.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/scene.h"
#include "engine/objects/scene_ref.h"
#include "engine/objects/template.h"

namespace {

using namespace engine;
using enginetest::EngineTest;

// Holds a node and an object by path, and notes what it held when it woke.
struct Pointer : Behaviour {
  Ref<Transform> node;
  Ref<GameObject> object;
  std::string seenInAwake = "<not awake>";
  void Awake() override { seenInAwake = node ? node->gameObject()->name() : "null"; }
};

void RegisterPointer() {
  static engine::OncePerWorld once;
  once([] {
    ComponentRegistry::Register<Pointer>("ScenePointer", [](auto& f, auto& c) {
      f("node", SceneRef(c.node));
      f("object", SceneRef(c.object));
    });
  });
}

// A scene of two roots: "Holder" (with the pointer, whose node is `path`)
// and "Other" after it.
std::string SceneText(const std::string& name, const std::string& path) {
  return R"({"format": 1, "name": ")" + name + R"(", "roots": [
    {"name": "Holder", "components": [{"type": "ScenePointer", "node": ")" + path + R"(", "object": "/Other"}],
     "children": [{"name": "Child", "children": [{"name": "Leaf"}]}]},
    {"name": "Other", "children": [{"name": "Deep", "children": [{"name": "Leaf"}]}]}]})";
}

class SceneRefTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterPointer();
  }
  static Pointer* Load(const std::string& name, const std::string& path) {
    auto d = SceneDescription::Parse(SceneText(name, path), name);
    if (!d) return nullptr;
    SceneManager::RegisterScene(name, d);
    SceneManager::LoadScene(name);
    Step();
    return GameObject::FindObjectOfType<Pointer>();
  }
  static std::string PathOf(const Transform* t) {
    std::string out;
    for (; t; t = t->parent()) out = "/" + t->gameObject()->name() + out;
    return out;
  }
};

TEST_F(SceneRefTest, APathNamesTheOwnerItsObjectsOrAnObjectBelowARootOfTheScene) {
  struct Row {
    const char* path;
    const char* want;  // the full path of the node held, "" for none
  } rows[] = {
      {"", "/Holder"},
      {"Child/Leaf", "/Holder/Child/Leaf"},
      {"/Other", "/Other"},  // a root built after the owner's
      {"/Other/Deep/Leaf", "/Other/Deep/Leaf"},
      {"/Holder/Child", "/Holder/Child"},
      {"/Other/", "/Other"},
      {"Nowhere", ""},
      {"/Nowhere/Leaf", ""},
  };
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    LogCapture log;
    Pointer* p = Load("Scenes_Ref" + std::to_string(n++), r.path);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->node ? PathOf(p->node.get()) : "", r.want);
    // Looked up before the owner woke.
    const std::string leaf = r.want[0] ? std::string(r.want).substr(std::string(r.want).rfind('/') + 1) : "null";
    EXPECT_EQ(p->seenInAwake, leaf);
    ASSERT_TRUE(p->object);
    EXPECT_EQ(p->object->name(), "Other");
    EXPECT_EQ(log.Contains(LogType::Warning, "The scene reference 'node' of 'Holder' (\"" + std::string(r.path) +
                                                  "\") names nothing it can hold"),
              r.want[0] == '\0');
  }
}

TEST_F(SceneRefTest, AScenesOwnRootComesBeforeOneOfTheSameNameElsewhere) {
  GameObject* keeper = GameObject::Create("Other");
  Object::DontDestroyOnLoad(keeper);
  Pointer* p = Load("Scenes_Twice", "/Other/Deep");
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->object);
  EXPECT_NE(p->object.get(), keeper);
  EXPECT_EQ(p->object->scene(), SceneManager::GetActiveScene());
  ASSERT_TRUE(p->node);
  EXPECT_EQ(p->node->gameObject()->name(), "Deep");
  // With none of its own the other root serves.
  GameObject::Destroy(p->object.get());
  Step();
  const ComponentType* type = ComponentRegistry::Find("ScenePointer");
  ASSERT_NE(type, nullptr);
  type->write(*p, nlohmann::json{{"object", "/Other"}});  // outside a build: at once
  EXPECT_EQ(p->object.get(), keeper);
}

// A scene built over frames makes its later roots frames after its first;
// a copy made in between ends its own build and looks up only its own
// references.
TEST_F(SceneRefTest, AStreamedSceneLooksItsReferencesUpWhenItIsCompleteAndACopyMeanwhileOnlyItsOwn) {
  const std::string name = "Scenes_Streamed";
  auto d = SceneDescription::Parse(SceneText(name, "/Other/Deep/Leaf"), name);
  ASSERT_NE(d, nullptr);
  SceneManager::RegisterScene(name, d);
  SceneManager::SetLoadBudget(1);
  auto op = SceneManager::LoadSceneAsync(name);
  ASSERT_NE(op, nullptr);
  Step();
  ASSERT_FALSE(op->isDone());
  auto t = Template::Parse(R"({"name": "Copy", "components": [{"type": "ScenePointer", "node": "Inner"}],
                               "children": [{"name": "Inner"}]})");
  ASSERT_TRUE(t);
  GameObject* copy = Object::Instantiate(*t);
  ASSERT_NE(copy, nullptr);
  Pointer* cp = copy->GetComponent<Pointer>();
  ASSERT_TRUE(cp->node);
  EXPECT_EQ(cp->node->gameObject()->name(), "Inner");
  EXPECT_EQ(cp->seenInAwake, "Inner");
  for (int i = 0; i < 10 && !op->isDone(); ++i) Step();
  ASSERT_TRUE(op->isDone());
  SceneManager::SetLoadBudget(SceneManager::kDefaultLoadBudget);
  Pointer* p = GameObject::Find("Holder")->GetComponent<Pointer>();
  ASSERT_TRUE(p->node);
  EXPECT_EQ(PathOf(p->node.get()), "/Other/Deep/Leaf");
  EXPECT_EQ(p->seenInAwake, "Leaf");
}

TEST_F(SceneRefTest, ACopyHoldsItsOwnObjectsAndTheSameOnesOutsideAndSavesTheirPaths) {
  Pointer* p = Load("Scenes_Copied", "Child/Leaf");
  ASSERT_NE(p, nullptr);
  const ComponentType* type = ComponentRegistry::Find("ScenePointer");
  ASSERT_NE(type, nullptr);
  nlohmann::json saved = nlohmann::json::object();
  type->read(*p, saved);
  EXPECT_EQ(saved, (nlohmann::json{{"node", "Child/Leaf"}, {"object", "/Other"}}));

  GameObject* copy = Object::Instantiate(p->gameObject());
  ASSERT_NE(copy, nullptr);
  Pointer* cp = copy->GetComponent<Pointer>();
  ASSERT_TRUE(cp->node);
  EXPECT_EQ(cp->node->gameObject()->transform()->parent()->parent(), copy->transform());
  EXPECT_EQ(cp->seenInAwake, "Leaf");
  EXPECT_EQ(cp->object.get(), GameObject::Find("Other"));

  // A reference to nothing saves nothing; null clears one.
  type->write(*cp, nlohmann::json{{"node", nullptr}});
  EXPECT_FALSE(cp->node);
  saved = nlohmann::json::object();
  type->read(*cp, saved);
  EXPECT_EQ(saved, (nlohmann::json{{"object", "/Other"}}));
}

}  // namespace
