// Mutual gravity on the engine's rigid bodies: the pull of the worked
// example, its growth with the masses and fall with the distance, its
// independence of the fixed step, a lone body, bodies at one point, a
// disabled body that still attracts, a destroyed body that leaves the list.
#include <cmath>

#include "demos/body.h"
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

class BodyTest : public DemoTest {
 protected:
  static demos::Body* MakeBody(const char* name, Vector3 at, float mass) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    auto* rb = go->AddComponent<Rigidbody>();
    rb->mass = mass;
    rb->useGravity = false;
    return go->AddComponent<demos::Body>();
  }
  // The speed each of the two bodies gains along x over `seconds` at the given fixed step.
  static Vector3 Gain(float m1, float m2, float distance, float step, float seconds) {
    engine::ResetWorld();
    engine::Time::SetFixedDeltaTime(step);
    demos::Body* a = MakeBody("A", Vector3(0.0f), m1);
    demos::Body* b = MakeBody("B", Vector3(distance, 0.0f, 0.0f), m2);
    engine::Time::SetTimeScale(0.0f);
    Frames(1);  // both start; no step runs
    EXPECT_EQ(demos::Body::Bodies().size(), 2u);
    engine::Time::SetTimeScale(1.0f);
    Frames(1, seconds);
    return Vector3(a->rb()->velocity().x, b->rb()->velocity().x, 0.0f);
  }
};

TEST_F(BodyTest, TwoBodiesPullEachOtherAsTheWorkedExampleSays) {
  // Masses 2 and 3, 10 apart, steps of 0.02 s: each step gives each a
  // momentum of 2 x 3 / 100 x 600 x 0.02 = 0.72 towards the other.
  const Vector3 v = Gain(2.0f, 3.0f, 10.0f, 0.02f, 0.02f);
  EXPECT_NEAR(v.x, 0.72f / 2.0f, 1e-4f);
  EXPECT_NEAR(v.y, -0.72f / 3.0f, 1e-4f);
}

TEST_F(BodyTest, ThePullGrowsWithTheMassesFallsWithTheSquaredDistanceAndIgnoresTheStep) {
  struct Row {
    float m1, m2, distance, step;
    float gainA;  // speed A gains in 0.04 s: 600 m2 / d^2 x 0.04
  };
  const Row rows[] = {
      {2.0f, 3.0f, 10.0f, 0.02f, 600.0f * 3.0f / 100.0f * 0.04f},
      {2.0f, 3.0f, 20.0f, 0.02f, 600.0f * 3.0f / 400.0f * 0.04f},
      {2.0f, 6.0f, 10.0f, 0.02f, 600.0f * 6.0f / 100.0f * 0.04f},
      {2.0f, 3.0f, 10.0f, 0.01f, 600.0f * 3.0f / 100.0f * 0.04f},
      {2.0f, 3.0f, 10.0f, 0.04f, 600.0f * 3.0f / 100.0f * 0.04f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.distance << " " << r.m2 << " " << r.step);
    const Vector3 v = Gain(r.m1, r.m2, r.distance, r.step, 0.04f);
    EXPECT_NEAR(v.x, r.gainA, r.gainA * 1e-2f);  // the bodies close in by 0.25 % meanwhile
    EXPECT_NEAR(v.x * r.m1, -v.y * r.m2, r.gainA * r.m1 * 1e-3f) << "equal and opposite momenta";
  }
}

TEST_F(BodyTest, ALoneBodyAndBodiesAtOnePointGetNoPull) {
  demos::Body* lone = MakeBody("Lone", Vector3(0.0f), 1.0f);
  Frames(30);
  EXPECT_EQ(lone->rb()->velocity(), Vector3(0.0f));
  demos::Body* twin = MakeBody("Twin", Vector3(0.0f), 1.0f);
  Frames(30);
  EXPECT_EQ(lone->rb()->velocity(), Vector3(0.0f));
  EXPECT_EQ(twin->rb()->velocity(), Vector3(0.0f));
  EXPECT_FALSE(std::isnan(lone->transform()->position().x));
}

TEST_F(BodyTest, ADisabledBodyAttractsButIsNotPulled) {
  demos::Body* a = MakeBody("A", Vector3(0.0f), 1.0f);
  demos::Body* b = MakeBody("B", Vector3(10.0f, 0.0f, 0.0f), 1.0f);
  Frames(1);
  b->SetEnabled(false);
  Frames(10);
  EXPECT_GT(a->rb()->velocity().x, 0.0f);
  EXPECT_EQ(b->rb()->velocity(), Vector3(0.0f));
  EXPECT_EQ(demos::Body::Bodies().size(), 2u);
}

TEST_F(BodyTest, ADestroyedBodyLeavesTheListAndPullsNoMore) {
  demos::Body* a = MakeBody("A", Vector3(0.0f), 1.0f);
  demos::Body* b = MakeBody("B", Vector3(10.0f, 0.0f, 0.0f), 1.0f);
  Frames(1);
  ASSERT_EQ(demos::Body::Bodies().size(), 2u);
  engine::Object::Destroy(b->gameObject());
  Frames(1);
  ASSERT_EQ(demos::Body::Bodies().size(), 1u);
  EXPECT_EQ(demos::Body::Bodies()[0], a);
  const Vector3 v = a->rb()->velocity();
  Frames(10);
  EXPECT_EQ(a->rb()->velocity(), v);
}

TEST_F(BodyTest, ABodyWithoutARigidbodyStopsOnlyThePullsThatNeedIt) {
  demos::Body* a = MakeBody("A", Vector3(0.0f), 1.0f);
  MakeBody("B", Vector3(10.0f, 0.0f, 0.0f), 1.0f);
  GameObject* empty = GameObject::Create("Empty");
  empty->transform()->SetPosition(Vector3(-10.0f, 0.0f, 0.0f));
  empty->AddComponent<demos::Body>();
  Frames(10);
  EXPECT_GT(a->rb()->velocity().x, 0.0f) << "B, listed before the empty body, still pulls";
}

TEST_F(BodyTest, TheListIsBounded) {
  for (std::size_t i = 0; i < demos::Body::kMaxBodies + 3; ++i)
    MakeBody("Many", Vector3(static_cast<float>(i), 0.0f, 0.0f), 1.0f);
  engine::Time::SetTimeScale(0.0f);
  Frames(1);
  EXPECT_EQ(demos::Body::Bodies().size(), demos::Body::kMaxBodies);
}

}  // namespace
}  // namespace demos_test
