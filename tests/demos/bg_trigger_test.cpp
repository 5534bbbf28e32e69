// The leapfrogging background planes: the other plane is laid 100 units
// beyond the entered one along local z and aligned with it (the table of
// entries), colliders that are not the player, repeated entries, a trigger
// without a plane or a missing target, and the whole road through the
// physics world's trigger report.
#include <stdexcept>

#include "demos/bg_trigger.h"
#include "demos_fixture.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/physics/physics.h"

namespace demos_test {
namespace {

using engine::BoxCollider;
using engine::GameObject;
using engine::Vector3;

class BgTriggerTest : public DemoTest {
 protected:
  void SetUp() override {
    DemoTest::SetUp();
    world = GameObject::Create("Backdrop");
    plane1 = MakePlane("Plane_1", Vector3(0.0f, 0.0f, 100.0f));
    plane2 = MakePlane("Plane_2", Vector3(0.0f, 0.0f, 200.0f));
    player = GameObject::Create("Hero");
    player->SetTag("Player");
    playerCollider = player->AddComponent<BoxCollider>();
  }
  GameObject* MakePlane(const char* tag, Vector3 at) {
    GameObject* p = GameObject::Create(tag);
    p->SetTag(tag);
    p->transform()->SetParent(world->transform());
    p->transform()->SetLocalPosition(at);
    GameObject* t = GameObject::Create(std::string(tag) + "_Trigger");
    t->transform()->SetParent(p->transform());
    t->transform()->SetLocalPosition(Vector3(0.0f, 0.0f, 40.0f));
    auto* box = t->AddComponent<BoxCollider>();
    box->set_isTrigger(true);
    box->set_size(Vector3(20.0f, 20.0f, 2.0f));
    t->AddComponent<demos::BgTrigger>();
    return p;
  }
  static demos::BgTrigger* TriggerOf(GameObject* plane) {
    return plane->transform()->GetChild(0)->gameObject()->GetComponent<demos::BgTrigger>();
  }

  GameObject* world = nullptr;
  GameObject* plane1 = nullptr;
  GameObject* plane2 = nullptr;
  GameObject* player = nullptr;
  BoxCollider* playerCollider = nullptr;
};

TEST_F(BgTriggerTest, ThePlayerEnteringOnePlaneLaysTheOtherAheadOfIt) {
  struct Row {
    const char* entered;
    Vector3 at;      // the entered plane's local position
    Vector3 moved;   // the other plane's local position after
  };
  const Row rows[] = {
      {"Plane_2", Vector3(0.0f, 0.0f, 200.0f), Vector3(0.0f, 0.0f, 300.0f)},
      {"Plane_1", Vector3(5.0f, -1.0f, 300.0f), Vector3(5.0f, -1.0f, 400.0f)},
      {"Plane_1", Vector3(-2.5f, 3.0f, -50.0f), Vector3(-2.5f, 3.0f, 50.0f)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.entered);
    const bool two = std::string(r.entered) == "Plane_2";
    GameObject* entered = two ? plane2 : plane1;
    GameObject* other = two ? plane1 : plane2;
    entered->transform()->SetLocalPosition(r.at);
    other->transform()->SetLocalEulerAngles(Vector3(0.0f, 30.0f, 0.0f));
    const engine::Quaternion rotation = other->transform()->localRotation();
    demos::BgTrigger* trigger = TriggerOf(entered);
    trigger->OnTriggerEnter(playerCollider);
    EXPECT_EQ(other->transform()->localPosition(), r.moved);
    EXPECT_EQ(other->transform()->localRotation(), rotation) << "only the position changes";
    EXPECT_EQ(entered->transform()->localPosition(), r.at);
    EXPECT_EQ(trigger->movedPlane(), other);
    // A second entry lays it at the same spot.
    trigger->OnTriggerEnter(playerCollider);
    EXPECT_EQ(other->transform()->localPosition(), r.moved);
  }
}

TEST_F(BgTriggerTest, AColliderThatIsNotThePlayerMovesNothing) {
  demos::BgTrigger* trigger = TriggerOf(plane2);
  trigger->OnTriggerEnter(playerCollider);
  ASSERT_EQ(trigger->movedPlane(), plane1);
  plane1->transform()->SetLocalPosition(Vector3(7.0f));
  GameObject* rock = GameObject::Create("Rock");
  trigger->OnTriggerEnter(rock->AddComponent<BoxCollider>());
  EXPECT_EQ(plane1->transform()->localPosition(), Vector3(7.0f));
  EXPECT_EQ(trigger->movedPlane(), plane1) << "keeps the plane it moved last";
}

TEST_F(BgTriggerTest, APlaneOfAnotherTagSendsPlaneTwoAheadAndAMissingPlaneIsAnError) {
  GameObject* odd = GameObject::Create("Odd");
  odd->transform()->SetLocalPosition(Vector3(1.0f, 2.0f, 3.0f));
  GameObject* t = GameObject::Create("OddTrigger");
  t->transform()->SetParent(odd->transform());
  auto* trigger = t->AddComponent<demos::BgTrigger>();
  trigger->OnTriggerEnter(playerCollider);
  EXPECT_EQ(plane2->transform()->localPosition(), Vector3(1.0f, 2.0f, 103.0f));

  // No parent: nothing moves.
  GameObject* loose = GameObject::Create("Loose");
  auto* orphan = loose->AddComponent<demos::BgTrigger>();
  EXPECT_THROW(orphan->OnTriggerEnter(playerCollider), std::runtime_error);
  EXPECT_EQ(orphan->movedPlane(), nullptr);
  // No object carries the target tag: the record is emptied, nothing moves.
  plane2->SetTag("Untagged");
  EXPECT_THROW(TriggerOf(plane1)->OnTriggerEnter(playerCollider), std::runtime_error);
  EXPECT_EQ(TriggerOf(plane1)->movedPlane(), nullptr);
  EXPECT_EQ(plane2->transform()->localPosition(), Vector3(1.0f, 2.0f, 103.0f));
}

TEST_F(BgTriggerTest, AWalkingPlayerLeapfrogsThePlanesThroughTheTriggerReports) {
  // The player carries a kinematic body, so its collider reports the triggers it touches.
  player->AddComponent<engine::Rigidbody>()->isKinematic = true;
  player->transform()->SetPosition(Vector3(0.0f, 0.0f, 0.0f));
  Frames(2);
  EXPECT_EQ(plane1->transform()->localPosition(), Vector3(0.0f, 0.0f, 100.0f));
  player->transform()->SetPosition(Vector3(0.0f, 0.0f, 240.0f));  // into Plane_2's trigger
  Frames(2);
  EXPECT_EQ(plane1->transform()->localPosition(), Vector3(0.0f, 0.0f, 300.0f));
  player->transform()->SetPosition(Vector3(0.0f, 0.0f, 260.0f));  // out again: nothing
  Frames(2);
  EXPECT_EQ(plane1->transform()->localPosition(), Vector3(0.0f, 0.0f, 300.0f));
  player->transform()->SetPosition(Vector3(0.0f, 0.0f, 340.0f));  // into Plane_1's trigger
  Frames(2);
  EXPECT_EQ(plane2->transform()->localPosition(), Vector3(0.0f, 0.0f, 400.0f));
}

}  // namespace
}  // namespace demos_test
