// Rigid bodies simulated at the fixed step: motion under a constant force
// against its closed form, gravity, the four force modes, drag, frozen axes,
// torques, kinematic bodies moved by their transforms, bodies moved by code,
// landing on a static collider, trigger reports of a falling body, and a
// body's shape and inertia as its colliders come, go, grow and pass to
// another body.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/template.h"
#include "engine/objects/transform.h"
#include "engine/physics/physics.h"

namespace {

using engine::BoxCollider;
using engine::ForceMode;
using engine::GameObject;
using engine::Physics;
using engine::Rigidbody;
using engine::RigidbodyConstraints;
using engine::SphereCollider;
using engine::Vector3;

constexpr float kFrame = 1.0f / 60.0f;

// Runs a function in every fixed step, before the simulation steps.
struct EachStep : engine::Behaviour {
  std::function<void()> fn;
  int steps = 0;
  void FixedUpdate() override {
    ++steps;
    if (fn) fn();
  }
};

struct Ear : engine::Behaviour {
  std::vector<std::string> heard;
  void OnTriggerEnter(engine::Collider* c) override { heard.push_back("Enter:" + c->gameObject()->name()); }
  void OnTriggerExit(engine::Collider* c) override { heard.push_back("Exit:" + c->gameObject()->name()); }
};

class RigidbodyTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }

  static void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(kFrame);
  }
  static Rigidbody* Body(const std::string& name, Vector3 at, float mass = 1.0f, bool gravity = true) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    auto* rb = go->AddComponent<Rigidbody>();
    rb->mass = mass;
    rb->useGravity = gravity;
    return rb;
  }
};

TEST_F(RigidbodyTest, AConstantForceMovesABodyAsTheFixedStepIntegratesIt) {
  // Mass 2 pushed by 4 along x from rest: a = 2. Each step adds a·dt to the
  // velocity, then moves by the new velocity, so after n steps of dt the
  // body stands at a·dt²·n(n+1)/2, within a·dt·t/2 of ½·a·t².
  Rigidbody* rb = Body("Pushed", Vector3(0.0f), 2.0f, false);
  auto* push = rb->gameObject()->AddComponent<EachStep>();
  push->fn = [rb] { rb->AddForce(Vector3(4.0f, 0.0f, 0.0f)); };
  Frames(1);  // the behaviour starts; its first step comes with the next frame
  const Vector3 start = rb->transform()->position();
  const int before = push->steps;
  Frames(60);  // one second
  const int n = push->steps - before;
  ASSERT_EQ(n, 50);
  const double dt = 0.02, a = 2.0, t = n * dt;
  const double discrete = a * dt * dt * n * (n + 1) / 2.0;
  const Vector3 moved = rb->transform()->position() - start;
  EXPECT_NEAR(moved.x, discrete, 1e-4);
  EXPECT_NEAR(moved.x, 0.5 * a * t * t, a * dt * t / 2.0 + 1e-4);
  EXPECT_NEAR(rb->velocity().x, a * t, 1e-4);
  EXPECT_NEAR(moved.y, 0.0f, 1e-6);
  EXPECT_NEAR(moved.z, 0.0f, 1e-6);
}

TEST_F(RigidbodyTest, ABodyDroppedFromRestFallsUnderGravity) {
  Rigidbody* rb = Body("Dropped", Vector3(0.0f, 100.0f, 0.0f));
  Frames(60);  // 50 steps of 0.02 s
  const float fallen = 100.0f - rb->transform()->position().y;
  EXPECT_NEAR(fallen, 9.81 * 0.02 * 0.02 * 50 * 51 / 2.0, 1e-3);
  EXPECT_GT(fallen, 4.8f);
  EXPECT_LT(fallen, 5.1f);
  EXPECT_NEAR(rb->velocity().y, -9.81f, 1e-3);
  // Without gravity it stays put.
  Rigidbody* still = Body("Still", Vector3(5.0f, 100.0f, 0.0f), 1.0f, false);
  Frames(30);
  EXPECT_EQ(still->transform()->position(), Vector3(5.0f, 100.0f, 0.0f));
  Physics::set_gravity(Vector3(0.0f, 0.0f, 0.0f));
  const float y = rb->transform()->position().y;
  const float v = rb->velocity().y;
  Frames(6);  // 5 steps at the speed it had
  EXPECT_NEAR(rb->transform()->position().y, y + v * 5 * 0.02f, 1e-3);
}

TEST_F(RigidbodyTest, TheForceModesChangeTheVelocityAsTheyShould) {
  struct Row {
    ForceMode mode;
    Vector3 now;        // velocity at once
    Vector3 afterStep;  // after one fixed step
  };
  // Mass 2, the vector (2, 0, 0), one step of 0.02 s.
  const Row rows[] = {
      {ForceMode::Force, Vector3(0.0f), Vector3(2.0f / 2.0f * 0.02f, 0.0f, 0.0f)},
      {ForceMode::Acceleration, Vector3(0.0f), Vector3(2.0f * 0.02f, 0.0f, 0.0f)},
      {ForceMode::Impulse, Vector3(1.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f)},
      {ForceMode::VelocityChange, Vector3(2.0f, 0.0f, 0.0f), Vector3(2.0f, 0.0f, 0.0f)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.mode));
    engine::ResetWorld();
    Rigidbody* rb = Body("Body", Vector3(0.0f), 2.0f, false);
    rb->AddForce(Vector3(2.0f, 0.0f, 0.0f), r.mode);
    EXPECT_NEAR(glm::distance(rb->velocity(), r.now), 0.0f, 1e-6);
    engine::Engine::Get().Step(0.02f);
    EXPECT_NEAR(glm::distance(rb->velocity(), r.afterStep), 0.0f, 1e-6);
  }
}

TEST_F(RigidbodyTest, DragSlowsAndFrozenAxesStayStill) {
  Rigidbody* rb = Body("Dragged", Vector3(0.0f), 1.0f, false);
  rb->drag = 5.0f;
  rb->set_velocity(Vector3(3.0f, 0.0f, 0.0f));
  engine::Engine::Get().Step(0.02f);
  EXPECT_NEAR(rb->velocity().x, 3.0f / (1.0f + 5.0f * 0.02f), 1e-4);

  Rigidbody* frozen = Body("Frozen", Vector3(10.0f, 0.0f, 0.0f));
  frozen->constraints = RigidbodyConstraints::FreezePositionY;
  frozen->AddForce(Vector3(1.0f, 5.0f, 0.0f), ForceMode::VelocityChange);
  EXPECT_NEAR(frozen->velocity().y, 0.0f, 1e-6) << "a frozen axis takes no change";
  Frames(30);
  EXPECT_FLOAT_EQ(frozen->transform()->position().y, 0.0f) << "gravity does not move a frozen axis";
  EXPECT_GT(frozen->transform()->position().x, 10.0f);
}

// A body's freezes from its template: a number past an int (a typo, a
// damaged bundle) is not wrapped round into freezes; the body keeps none,
// with one warning naming the field, and falls.
TEST_F(RigidbodyTest, ATemplatesFreezesPastAnIntFreezeNothing) {
  struct Case {
    const char* constraints;
    bool falls;
  };
  const Case cases[] = {
      {"4", false},  // frozen along y, as written
      {"4294967422", true}, {"-4294967170", true}, {"18446744073709551615", true}, {"4294967300", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.constraints);
    engine::ResetWorld();
    std::optional<engine::Template> t = engine::Template::Parse(
        std::string(R"({"name": "Ball", "components": [{"type": "SphereCollider", "radius": 0.5},
                     {"type": "Rigidbody", "constraints": )") + c.constraints + "}]}");
    ASSERT_TRUE(t.has_value());
    engine::LogCapture log;
    GameObject* go = engine::Object::Instantiate(*t);
    ASSERT_NE(go, nullptr);
    const auto* rb = go->GetComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->constraints, c.falls ? RigidbodyConstraints::None : RigidbodyConstraints::FreezePositionY);
    EXPECT_EQ(log.Contains(engine::LogType::Warning, "\"constraints\" is past the range of its integer"), c.falls);
    Frames(30);
    EXPECT_EQ(go->transform()->position().y < -0.5f, c.falls) << go->transform()->position().y;
  }
}

TEST_F(RigidbodyTest, TorquesAndOffCentreForcesTurnTheBody) {
  Rigidbody* rb = Body("Spun", Vector3(0.0f), 2.0f, false);
  rb->gameObject()->AddComponent<SphereCollider>()->set_radius(0.5f);
  rb->AddTorque(Vector3(0.0f, 3.0f, 0.0f), ForceMode::VelocityChange);
  EXPECT_NEAR(rb->angularVelocity().y, 3.0f, 1e-6);
  // A solid sphere of mass 2 and radius 0.5: I = 0.4·m·r² = 0.2.
  rb->set_angularVelocity(Vector3(0.0f));
  rb->AddTorque(Vector3(0.0f, 0.0f, 0.1f), ForceMode::Impulse);
  EXPECT_NEAR(rb->angularVelocity().z, 0.5f, 1e-4);
  rb->set_angularVelocity(Vector3(0.0f));
  // A push along x on top of the centre turns it about -z.
  rb->AddForceAtPosition(Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 0.5f, 0.0f), ForceMode::Impulse);
  EXPECT_NEAR(rb->velocity().x, 0.5f, 1e-5);
  EXPECT_LT(rb->angularVelocity().z, 0.0f);
  const float before = engine::ToEuler(rb->transform()->rotation()).z;
  Frames(3);
  EXPECT_NE(engine::ToEuler(rb->transform()->rotation()).z, before);
}

TEST_F(RigidbodyTest, KinematicBodiesFollowTheirTransformsAndCodeMovesDynamicOnes) {
  Rigidbody* k = Body("Kinematic", Vector3(0.0f, 10.0f, 0.0f));
  k->isKinematic = true;
  k->AddForce(Vector3(100.0f, 0.0f, 0.0f), ForceMode::Impulse);
  Frames(30);
  EXPECT_EQ(k->transform()->position(), Vector3(0.0f, 10.0f, 0.0f)) << "no gravity, no forces";
  k->transform()->SetPosition(Vector3(3.0f, 10.0f, 0.0f));
  Frames(2);
  EXPECT_EQ(k->transform()->position(), Vector3(3.0f, 10.0f, 0.0f));

  // Moving a dynamic body by its transform places it there with its velocity kept.
  Rigidbody* d = Body("Dynamic", Vector3(0.0f), 1.0f, false);
  d->set_velocity(Vector3(1.0f, 0.0f, 0.0f));
  Frames(1);
  d->transform()->SetPosition(Vector3(50.0f, 0.0f, 0.0f));
  engine::Engine::Get().Step(0.02f);
  EXPECT_NEAR(d->transform()->position().x, 50.0f + 0.02f, 1e-4);
  EXPECT_NEAR(d->velocity().x, 1.0f, 1e-6);
}

TEST_F(RigidbodyTest, AFallingBallLandsOnAStaticBoxAndAKinematicBoxPushesABall) {
  GameObject* ground = GameObject::Create("Ground");
  ground->AddComponent<BoxCollider>()->set_size(Vector3(20.0f, 1.0f, 20.0f));  // top at y = 0.5
  Rigidbody* ball = Body("Ball", Vector3(0.0f, 3.0f, 0.0f));
  ball->gameObject()->AddComponent<SphereCollider>()->set_radius(0.5f);
  Frames(180);
  EXPECT_NEAR(ball->transform()->position().y, 1.0f, 0.05f);
  EXPECT_NEAR(ball->velocity().y, 0.0f, 0.05f);

  Rigidbody* pusher = Body("Pusher", Vector3(-3.0f, 1.0f, 0.0f));
  pusher->isKinematic = true;
  pusher->gameObject()->AddComponent<BoxCollider>();
  for (int i = 0; i < 120; ++i) {
    pusher->transform()->SetPosition(pusher->transform()->position() + Vector3(0.05f, 0.0f, 0.0f));
    Frames(1);
  }
  EXPECT_GT(ball->transform()->position().x, 2.0f) << "the ball is pushed ahead of the box";
}

// The static world is built again whenever a collider comes, goes or
// changes, reusing what the last build made: a collider that takes the place
// of one that left, a collider grown in place and one that comes back are
// each met where they are and as large as they are now.
TEST_F(RigidbodyTest, TheStaticWorldBuiltAgainMeetsEachColliderAsItIsNow) {
  GameObject* ground = GameObject::Create("Ground");
  ground->AddComponent<BoxCollider>()->set_size(Vector3(20.0f, 1.0f, 20.0f));  // top at y = 0.5
  Rigidbody* ball = Body("Ball", Vector3(0.0f, 3.0f, 0.0f));
  ball->gameObject()->AddComponent<SphereCollider>()->set_radius(0.5f);
  const auto dropFrom = [&](float y) {
    ball->transform()->SetPosition(Vector3(0.0f, y, 0.0f));
    ball->set_velocity(Vector3(0.0f));
    Frames(150);
  };
  Frames(150);
  ASSERT_NEAR(ball->transform()->position().y, 1.0f, 0.05f);

  // The ground goes; a smaller pad lower down comes in its place.
  ground->SetActive(false);
  GameObject* pad = GameObject::Create("Pad");
  pad->transform()->SetPosition(Vector3(0.0f, -2.0f, 0.0f));
  auto* padBox = pad->AddComponent<BoxCollider>();
  padBox->set_size(Vector3(4.0f, 2.0f, 4.0f));  // top at y = -1
  Frames(150);
  EXPECT_NEAR(ball->transform()->position().y, -0.5f, 0.05f);

  // The pad grows in place: its top is at -0.5 now.
  padBox->set_size(Vector3(4.0f, 3.0f, 4.0f));
  dropFrom(2.0f);
  EXPECT_NEAR(ball->transform()->position().y, 0.0f, 0.05f);

  // The ground comes back above the pad.
  ground->SetActive(true);
  dropFrom(4.0f);
  EXPECT_NEAR(ball->transform()->position().y, 1.0f, 0.05f);

  // Both go: nothing holds the ball.
  ground->SetActive(false);
  pad->SetActive(false);
  Frames(60);
  EXPECT_LT(ball->transform()->position().y, -3.0f);
}

// A level made again: its static colliders take the places (and the shapes,
// where they are alike) that the last level's left when it was destroyed,
// and each is met where it is now, as a new one would be.
TEST_F(RigidbodyTest, ALevelMadeAgainMeetsItsCollidersWhereTheyAreNow) {
  const auto level = [](float groundY) {
    GameObject* root = GameObject::Create("Level");
    GameObject* ground = GameObject::Create("Ground");
    ground->transform()->SetParent(root->transform());
    ground->transform()->SetPosition(Vector3(0.0f, groundY, 0.0f));
    ground->AddComponent<BoxCollider>()->set_size(Vector3(20.0f, 1.0f, 20.0f));  // top at groundY + 0.5
    GameObject* rock = GameObject::Create("Rock");
    rock->transform()->SetParent(root->transform());
    rock->transform()->SetPosition(Vector3(6.0f, groundY + 1.0f, 0.0f));
    rock->AddComponent<BoxCollider>()->set_size(Vector3(2.0f));  // top at groundY + 2
    return root;
  };
  const auto landsAt = [](Vector3 from) {
    Rigidbody* ball = Body("Ball", from);
    ball->gameObject()->AddComponent<SphereCollider>()->set_radius(0.5f);
    Frames(180);
    const Vector3 at = ball->transform()->position();
    GameObject::Destroy(ball->gameObject());
    return at;
  };
  GameObject* first = level(0.0f);
  EXPECT_NEAR(landsAt(Vector3(0.0f, 3.0f, 0.0f)).y, 1.0f, 0.05f);
  GameObject::Destroy(first);
  Frames(1);

  // The same level lower down; then one whose rock grows.
  GameObject* second = level(-4.0f);
  EXPECT_NEAR(landsAt(Vector3(0.0f, 0.0f, 0.0f)).y, -3.0f, 0.05f);
  EXPECT_NEAR(landsAt(Vector3(6.0f, 0.0f, 0.0f)).y, -1.5f, 0.05f) << "on top of the rock";
  GameObject::Destroy(second);
  Frames(1);
  EXPECT_LT(landsAt(Vector3(0.0f, 0.0f, 0.0f)).y, -5.0f) << "nothing is left of the levels";

  GameObject* third = level(2.0f);
  GameObject* rock = third->transform()->Find("Rock")->gameObject();
  engine::Object::Destroy(rock->GetComponent<BoxCollider>());
  rock->AddComponent<BoxCollider>()->set_size(Vector3(4.0f));  // top at 5
  Frames(1);
  EXPECT_NEAR(landsAt(Vector3(6.0f, 8.0f, 0.0f)).y, 5.5f, 0.05f) << "on top of the grown rock";
  EXPECT_NEAR(landsAt(Vector3(0.0f, 6.0f, 0.0f)).y, 3.0f, 0.05f);
}

// A collider change reaches only its own body or its own place in the
// static world: a box grown on its body lifts it (the body's shape changes
// in place), and a body disabled leaves its box to the static world, where
// a ball dropped on it lands.
TEST_F(RigidbodyTest, AColliderChangeReshapesItsBodyAndADisabledBodyLeavesItsColliderStatic) {
  GameObject* ground = GameObject::Create("Ground");
  ground->AddComponent<BoxCollider>()->set_size(Vector3(20.0f, 1.0f, 20.0f));  // top at y = 0.5
  Rigidbody* crate = Body("Crate", Vector3(0.0f, 2.0f, 0.0f));
  auto* box = crate->gameObject()->AddComponent<BoxCollider>();
  Frames(120);
  ASSERT_NEAR(crate->transform()->position().y, 1.0f, 0.05f);

  box->set_size(Vector3(2.0f, 2.0f, 2.0f));
  crate->transform()->SetPosition(Vector3(0.0f, 3.0f, 0.0f));
  crate->set_velocity(Vector3(0.0f));
  Frames(150);
  EXPECT_NEAR(crate->transform()->position().y, 1.5f, 0.05f) << "the grown box rests on the ground";

  crate->SetEnabled(false);  // the box stays, as a static collider: its top at 2.5
  Rigidbody* ball = Body("Ball", Vector3(0.0f, 5.0f, 0.0f));
  ball->gameObject()->AddComponent<SphereCollider>()->set_radius(0.5f);
  Frames(150);
  EXPECT_NEAR(ball->transform()->position().y, 3.0f, 0.05f);
  EXPECT_NEAR(crate->transform()->position().y, 1.5f, 1e-4f) << "the disabled body's object no longer moves";
}

TEST_F(RigidbodyTest, AFallingBodyEntersAndLeavesATrigger) {
  GameObject* gate = GameObject::Create("Gate");
  gate->transform()->SetPosition(Vector3(0.0f, 5.0f, 0.0f));
  auto* box = gate->AddComponent<BoxCollider>();
  box->set_size(Vector3(4.0f, 0.5f, 4.0f));
  box->set_isTrigger(true);
  Rigidbody* ball = Body("Ball", Vector3(0.0f, 8.0f, 0.0f));
  ball->gameObject()->AddComponent<SphereCollider>()->set_radius(0.25f);
  auto* ear = ball->gameObject()->AddComponent<Ear>();
  Frames(90);
  EXPECT_LT(ball->transform()->position().y, 4.0f);
  EXPECT_EQ(ear->heard, (std::vector<std::string>{"Enter:Gate", "Exit:Gate"})) << "the trigger blocks nothing";
}

TEST_F(RigidbodyTest, ADisabledOrDestroyedBodyLeavesTheSimulation) {
  Rigidbody* rb = Body("Body", Vector3(0.0f, 10.0f, 0.0f));
  rb->SetEnabled(false);
  Frames(30);
  EXPECT_EQ(rb->transform()->position(), Vector3(0.0f, 10.0f, 0.0f));
  rb->SetEnabled(true);
  Frames(30);
  EXPECT_LT(rb->transform()->position().y, 10.0f);
  GameObject* go = rb->gameObject();
  engine::Object::DestroyImmediate(rb);
  const Vector3 at = go->transform()->position();
  Frames(30);
  EXPECT_EQ(go->transform()->position(), at);
}

// A kinematic body below a dynamic body's object follows it as the steps
// move the one above: its transform follows its parent's, and Bullet's body
// follows its transform, so a ball dropped where it went lands on it.
TEST_F(RigidbodyTest, AKinematicBodyBelowAMovingBodyIsCarriedWithIt) {
  Rigidbody* carrier = Body("Carrier", Vector3(0.0f, 5.0f, 0.0f), 1.0f, false);
  carrier->set_velocity(Vector3(3.0f, 0.0f, 0.0f));
  Rigidbody* rider = Body("Rider", Vector3(0.0f), 1.0f, false);
  rider->isKinematic = true;
  rider->transform()->SetParent(carrier->transform(), false);
  rider->transform()->SetLocalPosition(Vector3(0.0f, -3.0f, 0.0f));
  rider->gameObject()->AddComponent<BoxCollider>()->set_size(Vector3(2.0f, 0.5f, 2.0f));  // top at y 2.25
  // Falling from y 9 it reaches the box's top after about 1.1 s; by then the
  // box, carried at 3 units a second for 1 s, stands under it and stays.
  Rigidbody* ball = Body("Ball", Vector3(3.0f, 9.0f, 0.0f));
  ball->gameObject()->AddComponent<SphereCollider>()->set_radius(0.5f);
  Frames(60);
  carrier->set_velocity(Vector3(0.0f));
  const float x = rider->transform()->position().x;
  ASSERT_NEAR(x, 3.0f, 0.07f);
  Frames(120);
  EXPECT_NEAR(ball->transform()->position().y, 2.25f + 0.5f, 0.03f) << "the ball rests on the carried box";
  EXPECT_NEAR(rider->transform()->position().x, x, 1e-4f);
}

// A body below another body's object, moving on its own, is carried by the
// one above as its steps move it, in whichever order the two were enabled:
// each step moves the child by its own velocity and then by what the
// parent's step moved the parent (no gravity, no contact: the two have no
// colliders), so after n steps of dt the child has gone n·dt·(v_child +
// v_parent) and the parent n·dt·v_parent.
TEST_F(RigidbodyTest, ABodyBelowAMovingBodyIsCarriedWhicheverWasEnabledFirst) {
  constexpr float kDt = 0.02f;
  const Vector3 vParent(3.0f, 0.0f, 0.0f), vChild(0.0f, 0.0f, -2.0f);
  const Vector3 parentAt(1.0f, 2.0f, 3.0f), childLocal(0.0f, -1.0f, 0.0f);
  for (const bool childFirst : {true, false}) {
    SCOPED_TRACE(childFirst ? "the child's body enabled first" : "the parent's body enabled first");
    engine::ResetWorld();
    engine::Time::SetFixedDeltaTime(kDt);
    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->SetPosition(parentAt);
    GameObject* child = GameObject::Create("Child");
    child->transform()->SetParent(parent->transform(), false);
    child->transform()->SetLocalPosition(childLocal);
    const auto addBody = [](GameObject* go, Vector3 v) {
      auto* rb = go->AddComponent<Rigidbody>();
      rb->useGravity = false;
      rb->set_velocity(v);
      return rb;
    };
    Rigidbody* childBody = childFirst ? addBody(child, vChild) : nullptr;
    Rigidbody* parentBody = addBody(parent, vParent);
    if (!childFirst) childBody = addBody(child, vChild);
    constexpr int kSteps = 10;
    for (int i = 0; i < kSteps; ++i) engine::Engine::Get().Step(kDt);
    const float t = kSteps * kDt;
    const Vector3 parentNow = parentAt + t * vParent;
    EXPECT_NEAR(glm::distance(parent->transform()->position(), parentNow), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(child->transform()->position(), parentAt + childLocal + t * (vChild + vParent)), 0.0f,
                1e-4f);
    EXPECT_NEAR(glm::distance(childBody->velocity(), vChild), 0.0f, 1e-5f) << "carrying keeps the child's own velocity";
    EXPECT_NEAR(glm::distance(parentBody->velocity(), vParent), 0.0f, 1e-5f);
  }
}

// A body made kinematic and then dynamic again is simulated again: it
// falls under gravity from where it was left (y = h − g·dt²·n(n+1)/2).
TEST_F(RigidbodyTest, ABodyMadeKinematicAndDynamicAgainFallsAgain) {
  constexpr float kDt = 0.02f;
  engine::Time::SetFixedDeltaTime(kDt);
  Rigidbody* rb = Body("Body", Vector3(0.0f, 10.0f, 0.0f));
  rb->isKinematic = true;
  engine::Engine::Get().Step(kDt);
  engine::Engine::Get().Step(kDt);
  ASSERT_EQ(rb->transform()->position(), Vector3(0.0f, 10.0f, 0.0f));
  rb->isKinematic = false;
  constexpr int kSteps = 10;
  for (int i = 0; i < kSteps; ++i) engine::Engine::Get().Step(kDt);
  EXPECT_NEAR(rb->transform()->position().y, 10.0 - 9.81 * kDt * kDt * kSteps * (kSteps + 1) / 2.0, 1e-4);
  EXPECT_NEAR(rb->velocity().y, -9.81f * kDt * kSteps, 1e-4f);
}

// A pile made after the world has emptied settles exactly as the same pile
// made first: Bullet's world keeps nothing of the scene before it (its
// proxies' numbers and its tree's stages steer the order of the pairs, and
// a pile's settling follows that order).
TEST_F(RigidbodyTest, APileMadeAgainAfterTheWorldEmptiedSettlesAsTheFirstDid) {
  const auto settle = [] {
    engine::Time::SetFixedDeltaTime(0.02f);
    GameObject* floor = GameObject::Create("Floor");
    floor->transform()->SetPosition(Vector3(0.0f, -0.5f, 0.0f));
    floor->AddComponent<BoxCollider>()->set_size(Vector3(40.0f, 1.0f, 40.0f));
    std::vector<Rigidbody*> balls;
    for (int i = 0; i < 48; ++i) {
      const float x = 1.02f * static_cast<float>(i % 4) + 0.013f * static_cast<float>(i % 7);
      const float z = 1.02f * static_cast<float>(i / 4 % 4) - 0.011f * static_cast<float>(i % 5);
      Rigidbody* rb = Body("Ball", Vector3(x, 0.6f + 1.1f * static_cast<float>(i / 16), z));
      rb->gameObject()->AddComponent<SphereCollider>()->set_radius(0.5f);
      balls.push_back(rb);
    }
    Frames(90);
    std::vector<Vector3> at;
    for (Rigidbody* rb : balls) at.push_back(rb->transform()->position());
    return at;
  };
  const std::vector<Vector3> first = settle();
  // Another scene in between, so that the world has a history of its own.
  Body("Other", Vector3(3.0f, 2.0f, 1.0f))->gameObject()->AddComponent<SphereCollider>();
  Frames(20);
  engine::ResetWorld();
  for (int round = 0; round < 2; ++round) {
    const std::vector<Vector3> again = settle();
    ASSERT_EQ(again.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(again[i], first[i]) << "ball " << i << ", round " << round;
    engine::ResetWorld();
  }
}

// The shape a body hands Bullet follows its colliders as they come and go,
// while the body lies on the floor: one sphere at its origin, a child's
// collider added (two), one offset, one at the origin again, one turned box
// at the origin. After each change the body settles from where it lay, and
// once more after a drop, where its lowest collider meets the floor (its
// turns frozen, so that it lies as its colliders stand).
TEST_F(RigidbodyTest, ABodysShapeFollowsItsCollidersFromOneAtItsOriginToSeveralAndBack) {
  constexpr float kTop = 0.5f;  // the floor's top
  GameObject* floor = GameObject::Create("Floor");
  floor->transform()->SetPosition(Vector3(0.0f, -1.5f, 0.0f));
  floor->AddComponent<BoxCollider>()->set_size(Vector3(20.0f, 4.0f, 20.0f));
  Rigidbody* rb = Body("Body", Vector3(1.0f, 3.0f, -2.0f));
  rb->constraints = RigidbodyConstraints::FreezeRotation;
  GameObject* go = rb->gameObject();
  auto* own = go->AddComponent<SphereCollider>();
  GameObject* foot = nullptr;
  GameObject* turned = nullptr;
  struct Stage {
    const char* what;
    std::function<void()> change;
    float lowest;  // how far the colliders reach below the body's origin
  };
  const Stage stages[] = {
      {"one sphere at the origin", [] {}, 0.5f},
      {"a child's sphere added below",
       [&] {
         foot = GameObject::Create("Foot");
         foot->transform()->SetParent(go->transform(), false);
         foot->transform()->SetLocalPosition(Vector3(0.0f, -0.6f, 0.0f));
         foot->AddComponent<SphereCollider>()->set_radius(0.25f);
       },
       0.85f},
      {"the own sphere gone, the child's one further down",
       [&] {
         engine::Object::Destroy(own);
         foot->GetComponent<SphereCollider>()->set_center(Vector3(0.0f, -0.5f, 0.0f));
       },
       1.35f},
      {"one sphere at the origin again",
       [&] {
         GameObject::Destroy(foot);
         own = go->AddComponent<SphereCollider>();
         own->set_radius(0.75f);
       },
       0.75f},
      {"one box at the origin, on a child turned 45 degrees about z",
       [&] {
         engine::Object::Destroy(own);
         turned = GameObject::Create("Turned");
         turned->transform()->SetParent(go->transform(), false);
         turned->transform()->SetLocalEulerAngles(Vector3(0.0f, 0.0f, 45.0f));
         turned->AddComponent<BoxCollider>();
       },
       std::sqrt(0.5f)},
      {"the box's child unturned",
       [&] {
         // A turn of a child is no change of its collider: the collider goes
         // and comes back so that the body builds again.
         turned->transform()->SetLocalRotation(engine::kIdentity);
         turned->GetComponent<BoxCollider>()->SetEnabled(false);
         turned->GetComponent<BoxCollider>()->SetEnabled(true);
       },
       0.5f},
  };
  const auto liesRight = [&](float lowest) {
    const Vector3 at = rb->transform()->position();
    EXPECT_NEAR(at.y, kTop + lowest, 0.03f);
    EXPECT_NEAR(at.x, 1.0f, 1e-3f);
    EXPECT_NEAR(at.z, -2.0f, 1e-3f);
    EXPECT_NEAR(rb->velocity().y, 0.0f, 0.05f);
  };
  for (const Stage& st : stages) {
    SCOPED_TRACE(st.what);
    st.change();
    Frames(150);  // from where it lay, in touch with the floor
    liesRight(st.lowest);
    rb->transform()->SetPosition(Vector3(1.0f, 4.0f, -2.0f));
    rb->set_velocity(Vector3(0.0f));
    Frames(150);
    liesRight(st.lowest);
  }
}

// A body's child colliders leaving by the many in one frame, hidden or
// destroyed: the body stands on those that stay, and once the body is
// disabled in the same frame as more leave, those that stay are the static
// world (a ball lands on them) and the hidden ones are in none.
TEST_F(RigidbodyTest, ABodyStandsOnTheCollidersThatStayAfterManyLeftInOneFrame) {
  constexpr float kTop = 0.5f;
  GameObject* floor = GameObject::Create("Floor");
  floor->transform()->SetPosition(Vector3(0.0f, -1.5f, 0.0f));
  floor->AddComponent<BoxCollider>()->set_size(Vector3(40.0f, 4.0f, 40.0f));
  Rigidbody* rb = Body("Body", Vector3(0.0f, 8.0f, 0.0f));
  rb->constraints = RigidbodyConstraints::FreezeRotation;
  // A column of feet below the body: foot i reaches 0.5 * (i + 1) below it.
  std::vector<GameObject*> feet;
  for (int i = 0; i < 12; ++i) {
    GameObject* foot = GameObject::Create("Foot");
    foot->transform()->SetParent(rb->transform(), false);
    foot->transform()->SetLocalPosition(Vector3(0.0f, -0.5f * static_cast<float>(i + 1) + 0.25f, 0.0f));
    foot->AddComponent<SphereCollider>()->set_radius(0.25f);
    feet.push_back(foot);
  }
  Frames(200);
  EXPECT_NEAR(rb->transform()->position().y, kTop + 6.0f, 0.03f);
  // The lowest eight go, every other destroyed, the rest hidden.
  for (int i = 4; i < 12; ++i) {
    if (i % 2 == 0) engine::Object::Destroy(feet[i]);
    else feet[i]->SetActive(false);
  }
  Frames(200);
  EXPECT_NEAR(rb->transform()->position().y, kTop + 2.0f, 0.03f);
  EXPECT_NEAR(rb->velocity().y, 0.0f, 0.05f);
  // Two more hidden and the body disabled in one frame: the two that stay
  // are static where they are.
  const Vector3 at = rb->transform()->position();
  feet[1]->SetActive(false);
  feet[3]->SetActive(false);
  rb->SetEnabled(false);
  Rigidbody* onTop = Body("OnTop", Vector3(at.x, at.y + 3.0f, at.z));
  onTop->gameObject()->AddComponent<SphereCollider>()->set_radius(0.25f);
  Rigidbody* through = Body("Through", Vector3(at.x + 5.0f, at.y + 3.0f, at.z));
  through->gameObject()->AddComponent<SphereCollider>()->set_radius(0.25f);
  feet[3]->transform()->SetParent(nullptr, true);
  feet[3]->transform()->SetPosition(Vector3(at.x + 5.0f, at.y - 1.75f, at.z));
  Frames(200);
  // The top foot (0 to 0.5 below the body's origin) carries the ball.
  EXPECT_NEAR(onTop->transform()->position().y, at.y - 0.25f + 0.25f + 0.25f, 0.05f);
  // A hidden foot is in no world: where it was moved to, the ball reaches the floor.
  EXPECT_NEAR(through->transform()->position().y, kTop + 0.25f, 0.05f);
}

// A collider that another body takes leaves the first body's shape: a
// kinematic holder's sphere (on a child, at the holder's origin) is taken by
// a body of the child's own, which is moved aside; a ball dropped where the
// holder stands falls through to the floor.
TEST_F(RigidbodyTest, AColliderThatAnotherBodyTakesLeavesTheFirstBodysShape) {
  constexpr float kTop = 0.5f, kR = 0.5f, kHolderY = 3.0f;
  GameObject* floor = GameObject::Create("Floor");
  floor->AddComponent<BoxCollider>()->set_size(Vector3(20.0f, 1.0f, 20.0f));
  Rigidbody* holder = Body("Holder", Vector3(0.0f, kHolderY, 0.0f));
  holder->isKinematic = true;
  GameObject* part = GameObject::Create("Part");
  part->transform()->SetParent(holder->transform(), false);
  part->AddComponent<SphereCollider>()->set_radius(kR);
  Rigidbody* ball = Body("Ball", Vector3(0.0f, 6.0f, 0.0f));
  ball->gameObject()->AddComponent<SphereCollider>()->set_radius(kR);
  Frames(150);
  ASSERT_NEAR(ball->transform()->position().y, kHolderY + 2.0f * kR, 0.03f) << "the ball rests on the holder's sphere";

  auto* own = part->AddComponent<Rigidbody>();
  own->isKinematic = true;
  part->transform()->SetPosition(Vector3(5.0f, kHolderY, 0.0f));
  ball->transform()->SetPosition(Vector3(0.0f, 6.0f, 0.0f));
  ball->set_velocity(Vector3(0.0f));
  Frames(150);
  EXPECT_NEAR(ball->transform()->position().y, kTop + kR, 0.03f) << "nothing is left of the sphere at the holder";

  // The part's own body holds the sphere where the part stands now.
  ball->transform()->SetPosition(Vector3(5.0f, 6.0f, 0.0f));
  ball->set_velocity(Vector3(0.0f));
  Frames(150);
  EXPECT_NEAR(ball->transform()->position().y, kHolderY + 2.0f * kR, 0.03f);
  EXPECT_NEAR(ball->transform()->position().x, 5.0f, 1e-3f);
}

// A body's moments of inertia follow its shape as it is now: a sphere grown
// from radius 0.5 to 1 turns as a solid sphere of radius 1 (I = 2/5·m·r²),
// under a torque through the next step (ω = τ·dt/I) and under an impulse
// given right after the growth (Δω = J/I).
TEST_F(RigidbodyTest, ATorqueAfterAColliderGrowsTurnsTheBodyAsItsNewShapeSays) {
  constexpr float kMass = 1.0f, kGrown = 1.0f, kDt = 0.02f, kTurn = 0.4f;
  const float inertia = 0.4f * kMass * kGrown * kGrown;
  struct Row {
    ForceMode mode;
    float now;    // ω at once
    float after;  // ω after one fixed step
  };
  const Row rows[] = {
      {ForceMode::Force, 0.0f, kTurn * kDt / inertia},
      {ForceMode::Impulse, kTurn / inertia, kTurn / inertia},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.mode));
    engine::ResetWorld();
    engine::Time::SetFixedDeltaTime(kDt);
    Rigidbody* rb = Body("Spun", Vector3(0.0f), kMass, false);
    rb->angularDrag = 0.0f;
    auto* sphere = rb->gameObject()->AddComponent<SphereCollider>();
    sphere->set_radius(0.5f);
    engine::Engine::Get().Step(kDt);  // in Bullet's world with the small sphere
    sphere->set_radius(kGrown);
    rb->AddTorque(Vector3(0.0f, 0.0f, kTurn), r.mode);
    EXPECT_NEAR(rb->angularVelocity().z, r.now, 1e-5f);
    engine::Engine::Get().Step(kDt);
    EXPECT_NEAR(rb->angularVelocity().z, r.after, 1e-5f);
    EXPECT_NEAR(rb->angularVelocity().x, 0.0f, 1e-6f);
  }
}

}  // namespace

// A collider made once the dynamics world follows colliders (a body exists)
// waits for the next step to take its place there; whatever happens to it
// before that step, the step meets it as it is then. A floor made, then one
// thing done to it before the first step; a ball dropped from y 3 onto it.
TEST_F(RigidbodyTest, AColliderChangedBeforeItsFirstStepIsMetAsItIsThen) {
  struct Row {
    const char* what;
    std::function<void(GameObject*)> between;
    float restsAt;  // the ball's height, or NaN where it falls through
  };
  const float through = std::nanf("");
  const Row rows[] = {
      {"nothing", [](GameObject*) {}, 1.0f},
      {"grown", [](GameObject* f) { f->GetComponent<BoxCollider>()->set_size({20, 3, 20}); }, 2.0f},
      {"moved", [](GameObject* f) { f->transform()->SetPosition({0, 1, 0}); }, 2.0f},
      {"disabled", [](GameObject* f) { f->GetComponent<BoxCollider>()->SetEnabled(false); }, through},
      {"disabled and enabled",
       [](GameObject* f) {
         f->GetComponent<BoxCollider>()->SetEnabled(false);
         f->GetComponent<BoxCollider>()->SetEnabled(true);
       },
       1.0f},
      {"made a trigger", [](GameObject* f) { f->GetComponent<BoxCollider>()->set_isTrigger(true); }, through},
      {"destroyed", [](GameObject* f) { GameObject::Destroy(f); }, through},
      {"destroyed at once", [](GameObject* f) { GameObject::DestroyImmediate(f); }, through},
      // The next collider made takes the room the destroyed one left.
      {"destroyed, and another made higher",
       [](GameObject* f) {
         GameObject::DestroyImmediate(f);
         GameObject* g = GameObject::Create("Higher");
         g->transform()->SetPosition({0, 1, 0});
         g->AddComponent<BoxCollider>()->set_size({20, 1, 20});
       },
       2.0f},
      // A body made on the floor's object takes its collider.
      {"given a body of its own",
       [](GameObject* f) {
         auto* rb = f->AddComponent<Rigidbody>();
         rb->isKinematic = true;
       },
       1.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    engine::ResetWorld();
    Rigidbody* ball = Body("Ball", Vector3(0.0f, 3.0f, 0.0f));
    ball->gameObject()->AddComponent<SphereCollider>()->set_radius(0.5f);
    GameObject* floor = GameObject::Create("Floor");
    floor->AddComponent<BoxCollider>()->set_size(Vector3(20.0f, 1.0f, 20.0f));  // top at y 0.5
    row.between(floor);
    Frames(150);
    if (std::isnan(row.restsAt)) {
      EXPECT_LT(ball->transform()->position().y, -5.0f);
    } else {
      EXPECT_NEAR(ball->transform()->position().y, row.restsAt, 0.05f);
    }
  }
}

// Balls made right after others went take the room, the Bullet sides and
// the shared shape those left: each falls as a new one would, onto the
// floor, whichever ball of the last scene its room was.
TEST_F(RigidbodyTest, BallsMadeWhereOthersWentFallAsNewOnes) {
  GameObject* floor = GameObject::Create("Floor");
  floor->AddComponent<BoxCollider>()->set_size(Vector3(20.0f, 1.0f, 20.0f));
  std::vector<Rigidbody*> first;
  for (int i = 0; i < 4; ++i) {
    first.push_back(Body("First", Vector3(2.0f * static_cast<float>(i), 5.0f, 0.0f)));
    first.back()->gameObject()->AddComponent<SphereCollider>()->set_radius(1.0f);
  }
  Frames(2);
  for (Rigidbody* rb : first) GameObject::Destroy(rb->gameObject());
  Frames(1);
  std::vector<Rigidbody*> second;
  for (int i = 0; i < 4; ++i) {
    second.push_back(Body("Second", Vector3(3.0f * static_cast<float>(i), 3.0f, 0.0f)));
    second.back()->gameObject()->AddComponent<SphereCollider>()->set_radius(i % 2 == 0 ? 0.5f : 1.0f);
  }
  Frames(150);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(second[i]->transform()->position().y, 0.5f + (i % 2 == 0 ? 0.5f : 1.0f), 0.05f);
    EXPECT_NEAR(second[i]->transform()->position().x, 3.0f * static_cast<float>(i), 1e-3f);
  }
}

// A body's compound is made only where its colliders need one, and its
// moments follow the shape it has, whatever happened between its making and
// the torque: none (an empty shape, I = 0.1·m), one sphere at its origin
// (2/5·m·r²), two offset spheres (the mass shared evenly, each with its own
// moments and its offset's), and those changed right after the making. A
// sphere A of radius 0.5 at x +0.5 and B of radius 0.25 at x -0.5, mass 1:
// both I_z = 0.175 + 0.1375; A alone 0.35; B alone 0.275.
TEST_F(RigidbodyTest, ABodysMomentsFollowTheShapeItHasWhateverCameRightAfterItsMaking) {
  constexpr float kDt = 0.02f, kTurn = 0.3f;
  struct Row {
    const char* what;
    int spheres;  // 0 none, 1 one of radius 1 at the origin, 2 A and B
    std::function<void(Rigidbody*)> between;
    float inertia;
  };
  const auto sphere = [](Rigidbody* rb, int i) { return rb->gameObject()->GetComponents<SphereCollider>()[i]; };
  const Row rows[] = {
      {"no collider", 0, [](Rigidbody*) {}, 0.1f},
      {"one sphere at the origin", 1, [](Rigidbody*) {}, 0.4f},
      {"the sphere disabled and enabled", 1,
       [&](Rigidbody* rb) {
         sphere(rb, 0)->SetEnabled(false);
         sphere(rb, 0)->SetEnabled(true);
       },
       0.4f},
      {"the sphere disabled", 1, [&](Rigidbody* rb) { sphere(rb, 0)->SetEnabled(false); }, 0.1f},
      {"the sphere grown", 1, [&](Rigidbody* rb) { sphere(rb, 0)->set_radius(2.0f); }, 1.6f},
      {"the sphere moved off the origin", 1, [&](Rigidbody* rb) { sphere(rb, 0)->set_center({0.5f, 0, 0}); }, 0.65f},
      {"two spheres", 2, [](Rigidbody*) {}, 0.3125f},
      {"B destroyed", 2, [&](Rigidbody* rb) { engine::Object::Destroy(sphere(rb, 1)); }, 0.35f},
      {"A disabled", 2, [&](Rigidbody* rb) { sphere(rb, 0)->SetEnabled(false); }, 0.275f},
      {"A moved to the origin, B destroyed", 2,
       [&](Rigidbody* rb) {
         sphere(rb, 0)->set_center(Vector3(0.0f));
         engine::Object::Destroy(sphere(rb, 1));
       },
       0.1f},
      {"a second sphere added on a child, at the origin too", 1,
       [](Rigidbody* rb) {
         GameObject* child = GameObject::Create("Child");
         child->transform()->SetParent(rb->transform(), false);
         child->AddComponent<SphereCollider>()->set_radius(1.0f);
       },
       0.4f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    engine::ResetWorld();
    engine::Time::SetFixedDeltaTime(kDt);
    Rigidbody* rb = Body("Spun", Vector3(0.0f), 1.0f, false);
    rb->angularDrag = 0.0f;
    if (row.spheres == 1) rb->gameObject()->AddComponent<SphereCollider>()->set_radius(1.0f);
    if (row.spheres == 2) {
      auto* a = rb->gameObject()->AddComponent<SphereCollider>();
      a->set_center({0.5f, 0, 0});
      auto* b = rb->gameObject()->AddComponent<SphereCollider>();
      b->set_radius(0.25f);
      b->set_center({-0.5f, 0, 0});
    }
    row.between(rb);
    engine::Engine::Get().Step(kDt);  // the frame destroys what was asked; the body steps first
    rb->AddTorque(Vector3(0.0f, 0.0f, kTurn), ForceMode::Impulse);
    EXPECT_NEAR(rb->angularVelocity().z, kTurn / row.inertia, 1e-4f);
    rb->set_angularVelocity(Vector3(0.0f));
    rb->AddTorque(Vector3(0.0f, 0.0f, kTurn), ForceMode::Force);
    engine::Engine::Get().Step(kDt);
    EXPECT_NEAR(rb->angularVelocity().z, kTurn * kDt / row.inertia, 1e-4f);
  }
}

// A body is placed in Bullet's world at its first step from where its
// object stands then, whatever moved it after the body was made: its own
// transform, or a parent's. Most balls here are made at the origin and
// spread before their first step; none meets another, and a kinematic one
// has no speed (Bullet would take one from a move out of where it joined).
TEST_F(RigidbodyTest, ABodyMovedBeforeItsFirstStepStartsWhereItWasMovedTo) {
  struct Row {
    const char* what;
    std::function<Rigidbody*(float x)> make;  // the body, placed at the end at (x, 0, 0)
  };
  const Row rows[] = {
      {"made there", [](float x) { return Body("There", Vector3(x, 0.0f, 0.0f), 1.0f, false); }},
      {"moved itself",
       [](float x) {
         Rigidbody* rb = Body("Moved", Vector3(0.0f), 1.0f, false);
         rb->transform()->SetPosition(Vector3(x, 0.0f, 0.0f));
         return rb;
       }},
      {"moved with its parent",
       [](float x) {
         GameObject* holder = GameObject::Create("Holder");
         GameObject* go = GameObject::Create("Held");
         go->transform()->SetParent(holder->transform(), false);
         auto* rb = go->AddComponent<Rigidbody>();
         rb->useGravity = false;
         holder->transform()->SetPosition(Vector3(x, 0.0f, 0.0f));
         return rb;
       }},
      {"moved away and back",
       [](float x) {
         Rigidbody* rb = Body("Back", Vector3(x, 0.0f, 0.0f), 1.0f, false);
         rb->transform()->SetPosition(Vector3(x, 9.0f, 0.0f));
         rb->transform()->SetPosition(Vector3(x, 0.0f, 0.0f));
         return rb;
       }},
  };
  constexpr int kBodies = 16;  // each row twice, dynamic and kinematic
  std::vector<Rigidbody*> bodies;
  for (int i = 0; i < kBodies; ++i) {
    Rigidbody* rb = rows[i % 4].make(3.0f * static_cast<float>(i + 1));
    rb->isKinematic = i >= kBodies / 2;
    rb->gameObject()->AddComponent<SphereCollider>()->set_radius(0.5f);
    bodies.push_back(rb);
  }
  Frames(2);  // one fixed step
  for (int i = 0; i < kBodies; ++i) {
    SCOPED_TRACE(std::string(rows[i % 4].what) + (i >= kBodies / 2 ? ", kinematic" : ""));
    const Rigidbody* rb = bodies[static_cast<std::size_t>(i)];
    EXPECT_EQ(rb->transform()->position(), Vector3(3.0f * static_cast<float>(i + 1), 0.0f, 0.0f));
    EXPECT_EQ(rb->velocity(), Vector3(0.0f));
  }
}

// The write-back changes only the transforms of the bodies the step moved:
// a body at rest in the air, one asleep on the floor and a kinematic one
// keep their transforms' change serials while a falling one's moves on.
TEST_F(RigidbodyTest, OnlyTheBodiesTheStepMovedMarkTheirTransformsChanged) {
  GameObject* floor = GameObject::Create("Floor");
  floor->AddComponent<BoxCollider>()->set_size(Vector3(20.0f, 1.0f, 20.0f));  // top at y 0.5
  Rigidbody* resting = Body("Resting", Vector3(-5.0f, 0.5f + 0.5f, 0.0f));
  resting->gameObject()->AddComponent<SphereCollider>()->set_radius(0.5f);
  Rigidbody* floating = Body("Floating", Vector3(5.0f, 10.0f, 0.0f), 1.0f, false);
  // Kept awake: Bullet steps it, and the step leaves it where it was.
  floating->gameObject()->AddComponent<EachStep>()->fn = [floating] { floating->WakeUp(); };
  Rigidbody* kinematic = Body("Kinematic", Vector3(0.0f, 10.0f, 5.0f));
  kinematic->isKinematic = true;
  Frames(300);  // five seconds: the resting ball falls asleep
  ASSERT_TRUE(resting->IsSleeping());
  ASSERT_FALSE(floating->IsSleeping());
  Rigidbody* falling = Body("Falling", Vector3(0.0f, 100.0f, -5.0f));
  Frames(2);
  const auto serial = [](const Rigidbody* rb) { return rb->transform()->changeSerial(); };
  const std::uint64_t restingAt = serial(resting), floatingAt = serial(floating), kinematicAt = serial(kinematic),
                      fallingAt = serial(falling);
  Frames(30);
  EXPECT_EQ(serial(resting), restingAt);
  EXPECT_EQ(serial(floating), floatingAt);
  EXPECT_EQ(serial(kinematic), kinematicAt);
  EXPECT_GT(serial(falling), fallingAt);
  EXPECT_EQ(floating->transform()->position(), Vector3(5.0f, 10.0f, 0.0f));
}

// Bodies take the room of those destroyed before them, past a few thousand
// made and some destroyed between (so that both room left and room made new
// are taken): each body moves with the velocity it was given and no other,
// and one made where a moving body went starts at rest.
TEST_F(RigidbodyTest, BodiesMadeWhereOthersWentMoveOnlyAsTheyWereSent) {
  struct Sent {
    Rigidbody* rb;
    Vector3 from, velocity;
  };
  std::vector<Sent> sent;
  const auto make = [&sent](int i, float z, Vector3 v) {
    const Vector3 at(10.0f * static_cast<float>(i % 50), 10.0f * static_cast<float>(i / 50), z);
    Rigidbody* rb = Body("Ball", at, 1.0f, false);
    rb->gameObject()->AddComponent<SphereCollider>()->set_radius(0.5f);
    rb->set_velocity(v);
    sent.push_back({rb, at, v});
  };
  const auto speed = [](int i, float k) {
    return Vector3(k * static_cast<float>(i % 7 - 3), k * static_cast<float>(i % 5 - 2), k * static_cast<float>(i % 3 + 1));
  };
  for (int i = 0; i < 2500; ++i) make(i, 0.0f, speed(i, 0.3f));
  Frames(3);
  std::vector<Sent> kept;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (i % 3 == 0) {
      GameObject::Destroy(sent[i].rb->gameObject());
    } else {
      sent[i].from = sent[i].rb->transform()->position();
      kept.push_back(sent[i]);
    }
  }
  Frames(1);
  for (Sent& s : kept) s.from = s.rb->transform()->position();
  sent = kept;
  for (int i = 0; i < 1500; ++i) make(i, 500.0f, i % 2 == 0 ? Vector3(0.0f) : speed(i, 0.2f));
  Frames(30);
  // Every moving body has moved for the same time as the first kept one.
  const Sent& first = sent.front();
  const float t = (first.rb->transform()->position().z - first.from.z) / first.velocity.z;
  ASSERT_GT(t, 0.1f);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    const Sent& s = sent[i];
    EXPECT_EQ(s.rb->velocity(), s.velocity);
    EXPECT_EQ(s.rb->angularVelocity(), Vector3(0.0f));
    const Vector3 moved = s.rb->transform()->position() - s.from;
    if (s.velocity == Vector3(0.0f)) {
      EXPECT_EQ(moved, Vector3(0.0f));
    } else {
      for (int a = 0; a < 3; ++a) EXPECT_NEAR(moved[a], s.velocity[a] * t, 1e-3f);
    }
  }
}
