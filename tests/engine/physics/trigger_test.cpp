// Trigger reports: a body's colliders against the world's triggers, enter,
// stay and exit in the frames they happen, to the behaviours of both
// objects; destroyed and disabled colliders; parts of one body.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/physics/physics.h"
#include "engine/core/resets.h"
#include "engine/objects/transform.h"

namespace {

using engine::BoxCollider;
using engine::CapsuleCollider;
using engine::Collider;
using engine::GameObject;
using engine::Rigidbody;
using engine::Vector3;

std::vector<std::string>& Log() {
  static std::vector<std::string> l;
  return l;
}

struct Listener : engine::Behaviour {
  std::string label;
  std::function<void(Collider*)> onEnter;
  void Note(const char* what, Collider* c) { Log().push_back(label + "." + what + ":" + c->gameObject()->name()); }
  void OnTriggerEnter(Collider* c) override {
    Note("Enter", c);
    if (onEnter) onEnter(c);
  }
  void OnTriggerStay(Collider* c) override { Note("Stay", c); }
  void OnTriggerExit(Collider* c) override { Note("Exit", c); }
};

class TriggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    Log().clear();
  }
  void TearDown() override { engine::ResetWorld(); }
  static void Step() { engine::Engine::Get().Step(0.1f); }
  static std::vector<std::string> Take() {
    auto l = Log();
    Log().clear();
    return l;
  }
  // A walker with a body and a trigger capsule, and a box area at x = 5.
  void Build() {
    walker = GameObject::Create("Walker");
    walker->AddComponent<Rigidbody>()->useGravity = false;
    auto* cap = walker->AddComponent<CapsuleCollider>();
    cap->set_radius(0.5f);
    cap->set_height(1.7f);
    cap->set_center(Vector3(0, 0.85f, 0));
    cap->set_isTrigger(true);
    walkerEar = walker->AddComponent<Listener>();
    walkerEar->label = "walker";
    area = GameObject::Create("Area");
    area->transform()->SetPosition(Vector3(5, 0.5f, 0));
    auto* box = area->AddComponent<BoxCollider>();
    box->set_size(Vector3(2, 1, 2));
    box->set_isTrigger(true);
    areaEar = area->AddComponent<Listener>();
    areaEar->label = "area";
  }
  GameObject* walker = nullptr;
  GameObject* area = nullptr;
  Listener* walkerEar = nullptr;
  Listener* areaEar = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(TriggerTest, EnterStayExitAsTheBodyWalksThroughTheArea) {
  Build();
  Step();
  EXPECT_TRUE(Take().empty());
  walker->transform()->SetPosition(Vector3(4.5f, 0, 0));
  Step();
  EXPECT_EQ(Take(), (Lines{"walker.Enter:Area", "area.Enter:Walker"}));
  Step();
  EXPECT_EQ(Take(), (Lines{"walker.Stay:Area", "area.Stay:Walker"}));
  walker->transform()->SetPosition(Vector3(9, 0, 0));
  Step();
  EXPECT_EQ(Take(), (Lines{"walker.Exit:Area", "area.Exit:Walker"}));
  Step();
  EXPECT_TRUE(Take().empty());
}

TEST_F(TriggerTest, WithoutABodyOrWithoutATriggerNothingIsReported) {
  Build();
  walker->GetComponent<CapsuleCollider>()->set_isTrigger(false);
  area->GetComponent<BoxCollider>()->set_isTrigger(false);
  walker->transform()->SetPosition(Vector3(5, 0, 0));
  Step();
  EXPECT_TRUE(Take().empty()) << "two solid colliders do not trigger";
  area->GetComponent<BoxCollider>()->set_isTrigger(true);
  engine::Object::DestroyImmediate(walker->GetComponent<Rigidbody>());
  Step();
  EXPECT_TRUE(Take().empty()) << "no body, no reports";
}

TEST_F(TriggerTest, ADisabledAreaExitsADestroyedOneIsDroppedSilently) {
  Build();
  walker->transform()->SetPosition(Vector3(5, 0, 0));
  Step();
  Take();
  area->GetComponent<BoxCollider>()->SetEnabled(false);
  Step();
  EXPECT_EQ(Take(), (Lines{"walker.Exit:Area", "area.Exit:Walker"}));
  area->GetComponent<BoxCollider>()->SetEnabled(true);
  Step();
  EXPECT_EQ(Take(), (Lines{"walker.Enter:Area", "area.Enter:Walker"}));
  engine::Object::DestroyImmediate(area);
  Step();
  EXPECT_TRUE(Take().empty());
  Step();
  EXPECT_TRUE(Take().empty());
}

TEST_F(TriggerTest, CollidersOfOneBodyDoNotTriggerEachOtherAndChildrenReportToTheBody) {
  Build();
  // A box on a child of the walker (a model part): same body, no pair.
  GameObject* part = GameObject::Create("Part");
  part->transform()->SetParent(walker->transform(), false);
  part->AddComponent<BoxCollider>()->set_size(Vector3(0.5f, 1.5f, 0.5f));
  walker->transform()->SetPosition(Vector3(5, 0, 0));
  Step();
  // The part is solid, the area a trigger: it reports too, to the part and
  // to the body's object; the capsule reports as before.
  const Lines got = Take();
  EXPECT_EQ(std::count(got.begin(), got.end(), "walker.Enter:Area"), 2) << ::testing::PrintToString(got);
  EXPECT_EQ(std::count(got.begin(), got.end(), "area.Enter:Walker"), 1);
  EXPECT_EQ(std::count(got.begin(), got.end(), "area.Enter:Part"), 1);
  for (const auto& l : got) EXPECT_EQ(l.find("Part.") , std::string::npos);
}

TEST_F(TriggerTest, AReceiverThatDestroysTheOtherObjectStopsItsReports) {
  Build();
  walkerEar->onEnter = [this](Collider*) { engine::Object::DestroyImmediate(area); };
  walker->transform()->SetPosition(Vector3(5, 0, 0));
  Step();
  // The walker hears first (its collider is the older), and destroys the
  // area before it hears.
  EXPECT_EQ(Take(), (Lines{"walker.Enter:Area"}));
  Step();
  EXPECT_TRUE(Take().empty());
}

}  // namespace
