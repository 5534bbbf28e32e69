// The spawner and the start push on the engine's rigid bodies: how many
// copies a rate makes in a time, each copy's one push, a rate of 0, a time
// scale of 0, the bound on the copies that stand, copies destroyed by
// others, an empty template; StartForce's impulse and its missing body.
#include <cmath>
#include <stdexcept>

#include "demos/spawner.h"
#include "demos/start_force.h"
#include "demos_fixture.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/physics/physics.h"

namespace demos_test {
namespace {

using engine::GameObject;
using engine::Rigidbody;
using engine::Vector3;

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
