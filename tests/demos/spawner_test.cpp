// The spawner and the start push on the engine's rigid bodies: how many
// copies a rate makes in a time, each copy's one push, a rate of 0, a time
// scale of 0, the bound on the copies that stand, copies destroyed by
// others, an empty template; StartForce's impulse and its missing body.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "demos/install.h"
#include "demos/spawner.h"
#include "demos/start_force.h"
#include "demos_fixture.h"
#include "engine/core/time.h"
#include "engine/core/debug.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/template.h"
#include "engine/objects/transform.h"
#include "engine/physics/physics.h"

namespace demos_test {
namespace {

using engine::GameObject;
using engine::Rigidbody;
using engine::Vector3;

// Counts the copies of a template as they wake. Far more than a spawner
// keeps means copies that would grow without end: the process stops there,
// before they take the machine's memory.
class CopyCounter : public engine::Behaviour {
 public:
  static inline int woken = 0;
  void Awake() override {
    if (++woken <= 1000) return;
    std::fprintf(stderr, "CopyCounter: more than 1000 copies woke; the copies make copies without end\n");
    std::_Exit(EXIT_FAILURE);
  }
};

class SpawnerTest : public DemoTest {
 protected:
  // A template with a weightless body of mass 1 (so a push's speed is its strength).
  static GameObject* Template(bool body = true) {
    GameObject* t = GameObject::Create("Ball");
    t->transform()->SetPosition(Vector3(0.0f, -500.0f, 0.0f));
    if (body) t->AddComponent<Rigidbody>()->useGravity = false;
    return t;
  }
  static demos::Spawner* MakeSpawner(GameObject* tpl, float rate = 2.0f, float force = 1.0f) {
    GameObject* host = GameObject::Create("Spawner");
    host->transform()->SetPosition(Vector3(3.0f, 4.0f, 5.0f));
    auto* s = host->AddComponent<demos::Spawner>();
    s->obj = tpl;
    s->spawnRate = rate;
    s->forceMultiplier = force;
    return s;
  }
};

TEST_F(SpawnerTest, TheDefaultRateMakesThreePushedCopiesInOnePointOneSeconds) {
  demos::Spawner* s = MakeSpawner(Template());
  EXPECT_EQ(s->spawnRate, 2.0f);
  EXPECT_EQ(s->forceMultiplier, 1.0f);
  Frames(66);  // 1.1 s: copies at the start, after 0.5 s and after 1 s
  ASSERT_EQ(s->copies().size(), 3u);
  for (const auto& c : s->copies()) {
    EXPECT_EQ(c->transform()->parent(), nullptr);
    auto* rb = c->GetComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    const float speed = glm::length(rb->velocity());
    EXPECT_GE(speed, 1.0f / 3.0f - 1e-4f);
    EXPECT_LE(speed, 1.0f + 1e-4f);
  }
  // The latest copy was made on the spawner and has barely moved since.
  EXPECT_LT(glm::distance(s->copies().back()->transform()->position(), Vector3(3.0f, 4.0f, 5.0f)), 0.2f);
}

TEST_F(SpawnerTest, TheWaitFollowsTheRateAndTheGameClock) {
  struct Row {
    float rate;
    float timeScale;
    int frames;  // of 1/60 s
    std::size_t copies;
  };
  const Row rows[] = {
      {0.0f, 1.0f, 180, 1},  // an endless wait after the first
      {0.5f, 1.0f, 270, 3},  // at 0, 2 and 4 s
      {2.0f, 0.0f, 120, 1},  // game time stands still after the first
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.rate);
    engine::ResetWorld();
    demos::Spawner* s = MakeSpawner(Template(), r.rate);
    Frames(1);
    engine::Time::SetTimeScale(r.timeScale);
    Frames(r.frames - 1);
    EXPECT_EQ(s->copies().size(), r.copies);
  }
}

TEST_F(SpawnerTest, ARateChangedWhileItRunsTakesEffectFromTheNextWait) {
  demos::Spawner* s = MakeSpawner(Template(), 1.0f);
  Frames(1);
  s->spawnRate = 10.0f;  // the running wait of 1 s stays
  Frames(59);
  EXPECT_EQ(s->copies().size(), 1u);
  Frames(2);  // the first wait ends
  EXPECT_EQ(s->copies().size(), 2u);
  Frames(14);  // about 0.2 s: two more at 10 a second
  EXPECT_EQ(s->copies().size(), 4u);
}

TEST_F(SpawnerTest, AZeroMultiplierPushesNothingAndACopyWithoutABodyIsMadeUnpushed) {
  demos::Spawner* still = MakeSpawner(Template(), 2.0f, 0.0f);
  Frames(2);
  ASSERT_EQ(still->copies().size(), 1u);
  EXPECT_EQ(still->copies()[0]->GetComponent<Rigidbody>()->velocity(), Vector3(0.0f));
  engine::ResetWorld();
  demos::Spawner* bare = MakeSpawner(Template(false));
  Frames(40);
  ASSERT_EQ(bare->copies().size(), 2u);
  EXPECT_EQ(bare->copies()[0]->GetComponent<Rigidbody>(), nullptr);
}

TEST_F(SpawnerTest, TheCopiesThatStandAreBoundedAndThoseDestroyedElsewhereAreForgotten) {
  demos::Spawner* s = MakeSpawner(Template(), 60.0f);
  s->maxCopies = 5;
  Frames(60);
  ASSERT_EQ(s->copies().size(), 5u);
  EXPECT_EQ(GameObject::FindObjectsOfType<Rigidbody>().size(), 6u) << "five copies and the template";
  // Something else destroys two copies: the spawner does not hold them.
  engine::Object::Destroy(s->copies()[1].get());
  engine::Object::Destroy(s->copies()[3].get());
  Frames(3);
  std::size_t standing = 0;
  for (const auto& c : s->copies()) standing += c ? 1u : 0u;
  EXPECT_LE(s->copies().size(), 5u);
  EXPECT_EQ(standing, s->copies().size()) << "no dead copies are kept after the next spawn";
}

TEST_F(SpawnerTest, ATemplateThatHoldsASpawnerMakesCopiesThatDoNotSpawnInTurn) {
  // Scene data whose spawner copies its own object (the path "" names it),
  // and a spawner whose template is the object above it: every copy holds a
  // spawner of its own.
  struct Case {
    const char* name;
    const char* scene;
    bool pointedAbove = false;  // the spawner is pointed at the object above it once made
  };
  const Case cases[] = {
      {"its own object", R"({"name": "Fountain", "components": [{"type": "Rigidbody", "useGravity": false},
          {"type": "CopyCounter"},
          {"type": "Spawner", "spawnRate": 4, "maxCopies": 5, "obj": ""}]})"},
      {"the object above it", R"({"name": "Cart", "components": [{"type": "Rigidbody", "useGravity": false},
          {"type": "CopyCounter"}],
          "children": [{"name": "Nozzle", "components": [{"type": "Spawner", "spawnRate": 4, "maxCopies": 5}]}]})",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::ResetWorld();
    demos::InstallDemos();  // the kinds that scene data names
    engine::ComponentRegistry::Register<CopyCounter>("CopyCounter");
    CopyCounter::woken = 0;
    engine::LogCapture log;
    auto tpl = engine::Template::Parse(c.scene);
    ASSERT_TRUE(tpl);
    GameObject* root = engine::Object::Instantiate(*tpl);
    ASSERT_NE(root, nullptr);
    auto* s = root->GetComponentInChildren<demos::Spawner>();
    ASSERT_NE(s, nullptr);
    if (c.pointedAbove) s->obj = root;
    ASSERT_EQ(s->obj.get(), root);
    Frames(84);  // 1.4 s at 4 a second: six copies made, five kept
    EXPECT_EQ(s->copies().size(), 5u);
    EXPECT_EQ(GameObject::FindObjectsOfType<demos::Spawner>().size(), 6u)
        << "the spawner and its five copies' own, which stand still";
    EXPECT_EQ(GameObject::FindObjectsOfType<Rigidbody>().size(), 6u);
    EXPECT_EQ(CopyCounter::woken, 1 + 6) << "the template and the six copies made";
    for (const auto& copy : s->copies()) {
      auto* inner = copy->GetComponentInChildren<demos::Spawner>(true);
      ASSERT_NE(inner, nullptr);
      EXPECT_FALSE(inner->enabled());
      EXPECT_TRUE(inner->copies().empty());
    }
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "Spawner: the copies of '" + s->obj->name() +
                                                           "' hold a spawner that would copy them again"));
  }
}

TEST_F(SpawnerTest, ASpawnerInTheCopiesThatThrowsSomethingElseGoesOn) {
  // A spawner of fountains, each fountain a spawner of drops (which hold none).
  demos::InstallDemos();  // a copy's spawner takes its settings as the kind lists them
  GameObject* drop = Template();
  GameObject* fountain = GameObject::Create("Fountain");
  auto* own = fountain->AddComponent<demos::Spawner>();
  own->obj = drop;
  own->spawnRate = 4.0f;
  own->maxCopies = 2;
  demos::Spawner* s = MakeSpawner(fountain, 4.0f);
  s->maxCopies = 3;
  engine::LogCapture log;
  Frames(60);
  ASSERT_EQ(s->copies().size(), 3u);
  for (const auto& copy : s->copies()) {
    auto* inner = copy->GetComponent<demos::Spawner>();
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(inner->enabled());
    EXPECT_EQ(inner->obj.get(), drop);
  }
  EXPECT_EQ(s->copies().front()->GetComponent<demos::Spawner>()->copies().size(), 2u) << "the oldest fountain's drops";
  EXPECT_FALSE(log.Contains(engine::LogType::Warning, "would copy them again"));
}

TEST_F(SpawnerTest, AnEmptyTemplateEndsTheRoutineAtItsFirstCopy) {
  demos::Spawner* s = MakeSpawner(nullptr);
  Frames(120);
  EXPECT_TRUE(s->copies().empty());
}

TEST_F(SpawnerTest, StartForceGivesItsBodyOneImpulse) {
  GameObject* go = GameObject::Create("Pushed");
  auto* rb = go->AddComponent<Rigidbody>();
  rb->mass = 2.0f;
  rb->useGravity = false;
  auto* f = go->AddComponent<demos::StartForce>();
  EXPECT_EQ(f->force, Vector3(0.0f));
  f->force = Vector3(0.0f, 10.0f, 0.0f);
  Frames(1);
  EXPECT_NEAR(rb->velocity().y, 5.0f, 1e-5f);
  Frames(10);
  EXPECT_NEAR(rb->velocity().y, 5.0f, 1e-5f) << "pushed once";

  GameObject* idle = GameObject::Create("Idle");
  auto* idleBody = idle->AddComponent<Rigidbody>();
  idleBody->useGravity = false;
  idle->AddComponent<demos::StartForce>();
  Frames(2);
  EXPECT_EQ(idleBody->velocity(), Vector3(0.0f));

  // Without a body the start call fails and nothing else is touched.
  GameObject* lone = GameObject::Create("Lone");
  lone->AddComponent<demos::StartForce>()->force = Vector3(1.0f);
  Frames(2);
  EXPECT_EQ(lone->GetComponent<Rigidbody>(), nullptr);
}

}  // namespace
}  // namespace demos_test
