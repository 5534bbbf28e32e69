// The plane's physics: 2D boxes that follow their objects, and line casts
// that meet them exactly, first hit first, on the mask's layers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics2d.h"
#include "engine/core/resets.h"
#include "engine/objects/template.h"
#include "engine/objects/transform.h"

namespace {

using engine::BoxCollider2D;
using engine::GameObject;
using engine::Physics2D;
using engine::RaycastHit2D;
using engine::Vector2;
using engine::Vector3;

// Slack for coordinates, distances and fractions computed in floats; the turned box needs a looser
// 1e-4 because of its square roots.
constexpr float kTol = 1e-5f;

// The world is reset on both sides of a test, since exact counts such as colliderCount() == 2 hold
// only if no collider is left from before.
class Physics2DTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }

  // The default layer 5 matches the mask 1 << 5 used by the casts below. The size is set after the
  // component is added, so the box has to take up a changed setting before it is first queried.
  static GameObject* Box(const std::string& name, Vector2 at, Vector2 size, int layer = 5) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(Vector3(at, 0.0f));
    go->SetLayer(layer);
    go->AddComponent<BoxCollider2D>()->set_size(size);
    return go;
  }
  // A miss has no collider to follow, so it is turned into "none" first; hits and misses can then
  // be compared as plain strings.
  static std::string NameOf(const RaycastHit2D& h) { return h ? h.collider->gameObject()->name() : "none"; }
};

// Four edges of a 10 x 6 screen, as the pointers' stops stand.
struct LineCase {
  const char* label;
  Vector2 start, end;
  // The name of the box expected, or "none" for a miss; point and normal are then placeholders
  // that are not compared.
  const char* hit;
  Vector2 point;
  Vector2 normal;
};

// The edges are 0.2 thick and centred on the screen's border, so a line from the middle meets
// their inner faces at 5 - 0.1 = 4.9 and 3 - 0.1 = 2.9.
TEST_F(Physics2DTest, LinesMeetTheFirstEdgeExactly) {
  Box("right", {5.0f, 0.0f}, {0.2f, 6.0f});
  Box("left", {-5.0f, 0.0f}, {0.2f, 6.0f});
  Box("top", {0.0f, 3.0f}, {10.0f, 0.2f});
  Box("bottom", {0.0f, -3.0f}, {10.0f, 0.2f});
  // The slanted line reaches y = -2.9 at 2.9 / 6 = 0.48333 of its length, where x is 2 * 0.48333 =
  // 0.96667. The last row pins that the end of the segment belongs to it: touching at fraction 1
  // is a hit.
  const LineCase cases[] = {
      {"right", {0, 0}, {20, 0}, "right", {4.9f, 0}, {-1, 0}},
      {"left", {0, 0}, {-20, 0}, "left", {-4.9f, 0}, {1, 0}},
      {"up", {0, 0}, {0, 9}, "top", {0, 2.9f}, {0, -1}},
      {"down-right", {0, 0}, {2, -6}, "bottom", {0.9666667f, -2.9f}, {0, 1}},
      {"short of every edge", {0, 0}, {1, 1}, "none", {0, 0}, {0, 0}},
      {"ends on the edge", {0, 0}, {4.9f, 0}, "right", {4.9f, 0}, {-1, 0}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.label);
    const RaycastHit2D h = Physics2D::Linecast(c.start, c.end, 1 << 5);
    EXPECT_EQ(NameOf(h), c.hit);
    if (!h) continue;
    EXPECT_NEAR(h.point.x, c.point.x, kTol);
    EXPECT_NEAR(h.point.y, c.point.y, kTol);
    EXPECT_NEAR(h.normal.x, c.normal.x, kTol);
    EXPECT_NEAR(h.normal.y, c.normal.y, kTol);
    // Distance is in world units and fraction is the share of the segment: 4.9 and 4.9 / 20 =
    // 0.245 for the first row.
    EXPECT_NEAR(h.distance, glm::length(c.point - c.start), kTol);
    EXPECT_NEAR(h.fraction, h.distance / glm::length(c.end - c.start), kTol);
  }
}

// Three boxes stand in a row at x 2, 3 and 4, so the name of the first hit tells which of them the
// query passed over.
TEST_F(Physics2DTest, OnlyTheMasksLayersAndTriggersAsSet) {
  Box("near, layer 0", {2.0f, 0.0f}, {0.5f, 2.0f}, 0);
  GameObject* trigger = Box("trigger", {3.0f, 0.0f}, {0.5f, 2.0f});
  trigger->GetComponent<BoxCollider2D>()->isTrigger = true;
  Box("far", {4.0f, 0.0f}, {0.5f, 2.0f});
  EXPECT_EQ(NameOf(Physics2D::Linecast({0, 0}, {10, 0}, Physics2D::AllLayers)), "near, layer 0");
  EXPECT_EQ(NameOf(Physics2D::Linecast({0, 0}, {10, 0}, 1 << 5)), "trigger");
  // From here a trigger is passed through, and the same cast reaches the solid box behind it.
  Physics2D::queriesHitTriggers = false;
  EXPECT_EQ(NameOf(Physics2D::Linecast({0, 0}, {10, 0}, 1 << 5)), "far");
  EXPECT_FALSE(Physics2D::Linecast({0, 0}, {10, 0}, 1 << 7));
}

TEST_F(Physics2DTest, BoxesFollowTheirObjectsTurnAndScale) {
  GameObject* parent = GameObject::Create("parent");
  GameObject* box = Box("box", {0.0f, 0.0f}, {2.0f, 2.0f});
  box->transform()->SetParent(parent->transform(), false);
  auto* col = box->GetComponent<BoxCollider2D>();
  // The offset is in the box's own space, so the parent's move, scale and turn all act on it
  // below.
  col->set_offset({1.0f, 0.0f});
  parent->transform()->SetPosition({5.0f, 0.0f, 7.0f});  // z is ignored
  RaycastHit2D h = Physics2D::Linecast({0, 0}, {20, 0}, -1);
  ASSERT_TRUE(h);
  EXPECT_NEAR(h.point.x, 5.0f, kTol);  // centre 6, half width 1
  col->set_size({4.0f, 2.0f});  // a setting alone, no transform moved
  EXPECT_NEAR(Physics2D::Linecast({0, 0}, {20, 0}, -1).point.x, 4.0f, kTol);
  col->set_size({2.0f, 2.0f});
  // Offset and half width both double: 5 + 2 - 2 = 5. Scaling the offset alone would give 6, the
  // width alone 4.
  parent->transform()->SetLocalScale({2.0f, 1.0f, 1.0f});
  h = Physics2D::Linecast({0, 0}, {20, 0}, -1);
  ASSERT_TRUE(h);
  EXPECT_NEAR(h.point.x, 5.0f, kTol);  // centre 7 (offset scaled), half width 2
  parent->transform()->SetLocalScale({1.0f, 1.0f, 1.0f});
  // The scale is back at 1 before the turn, so the box stays square. The turn swings the offset
  // round the parent as well.
  parent->transform()->SetRotation(engine::Euler(0.0f, 0.0f, 45.0f));
  h = Physics2D::Linecast({0, 0}, {20, 0}, -1);
  ASSERT_TRUE(h);
  // A diamond around (5 + cos45, sin45): its lower-left side crosses y = 0.
  const float cx = 5.0f + std::sqrt(0.5f), cy = std::sqrt(0.5f);
  // The side satisfies (cx - x) + (cy - y) = sqrt(2); at y = 0 this gives x = 5.7071 - 1.4142 +
  // 0.7071 = 5.
  EXPECT_NEAR(h.point.x, cx - std::sqrt(2.0f) + cy, 1e-4f);
  EXPECT_NEAR(h.normal.x, -std::sqrt(0.5f), 1e-4f);
  EXPECT_NEAR(h.normal.y, -std::sqrt(0.5f), 1e-4f);
  col->set_size({0.0f, 0.0f});
  // Local 100 along the turned axis is about (75.7, 70.7) in the world, far from the line.
  box->transform()->SetLocalPosition({100.0f, 0.0f, 0.0f});
  EXPECT_FALSE(Physics2D::Linecast({0, 0}, {20, 0}, -1));
}

TEST_F(Physics2DTest, ALineThatStartsInsideHitsWhereItStarts) {
  Box("box", {0.0f, 0.0f}, {2.0f, 2.0f});
  const RaycastHit2D h = Physics2D::Linecast({0.5f, 0.0f}, {0.5f, 10.0f}, -1);
  ASSERT_TRUE(h);
  // Compared exactly, because the hit is the start itself. The normal points back against the
  // line, here down for a line going up.
  EXPECT_EQ(h.fraction, 0.0f);
  EXPECT_EQ(h.point, Vector2(0.5f, 0.0f));
  EXPECT_NEAR(h.normal.y, -1.0f, kTol);
  // A segment of no length finds what contains its point.
  EXPECT_TRUE(Physics2D::Linecast({0.5f, 0.5f}, {0.5f, 0.5f}, -1));
  EXPECT_FALSE(Physics2D::Linecast({3.0f, 3.0f}, {3.0f, 3.0f}, -1));
}

// Both boxes have the same place and size, so their fractions tie and age alone decides.
TEST_F(Physics2DTest, EqualFractionsGoToTheOlderColliderAndDisabledOnesAreGone) {
  GameObject* a = Box("a", {3.0f, 0.0f}, {1.0f, 1.0f});
  Box("b", {3.0f, 0.0f}, {1.0f, 1.0f});
  EXPECT_EQ(NameOf(Physics2D::Linecast({0, 0}, {10, 0}, -1)), "a");
  EXPECT_EQ(Physics2D::colliderCount(), 2);
  // Deactivating the object takes its collider out of the world at once, without a frame in
  // between.
  a->SetActive(false);
  EXPECT_EQ(NameOf(Physics2D::Linecast({0, 0}, {10, 0}, -1)), "b");
  EXPECT_EQ(Physics2D::colliderCount(), 1);
  a->SetActive(true);  // enabled again: now the younger
  EXPECT_EQ(NameOf(Physics2D::Linecast({0, 0}, {10, 0}, -1)), "b");
  engine::Object::DestroyImmediate(a);
  EXPECT_EQ(Physics2D::colliderCount(), 1);
}

// Many colliders hidden or destroyed in one frame (a screen of pointers
// switched away): those that stay keep their age, so that equal fractions
// still go to the oldest of them, and those that come back are the youngest.
TEST_F(Physics2DTest, CollidersThatStayAfterManyLeftKeepTheirAge) {
  std::vector<GameObject*> boxes;
  // All forty stand in one place, so each cast is a tie that goes to the oldest collider left.
  for (int i = 0; i < 40; ++i) boxes.push_back(Box("box" + std::to_string(i), {3.0f, 0.0f}, {1.0f, 1.0f}));
  EXPECT_EQ(NameOf(Physics2D::Linecast({0, 0}, {10, 0}, -1)), "box0");
  for (int i = 0; i < 40; ++i) {
    // Indices 0, 3, ... 39 are destroyed here, so boxes[] holds dead pointers there; the steps
    // below touch only the others.
    if (i % 3 == 0) engine::Object::DestroyImmediate(boxes[i]);
    else if (i % 3 == 1) boxes[i]->SetActive(false);
  }
  // Staying: 2, 5, 8, ... 38 (13 of them).
  EXPECT_EQ(Physics2D::colliderCount(), 13);
  EXPECT_EQ(NameOf(Physics2D::Linecast({0, 0}, {10, 0}, -1)), "box2");
  boxes[1]->SetActive(true);  // back, now the youngest
  boxes[2]->SetActive(false);
  EXPECT_EQ(NameOf(Physics2D::Linecast({0, 0}, {10, 0}, -1)), "box5");
  for (int i = 5; i < 40; i += 3) boxes[i]->SetActive(false);
  EXPECT_EQ(Physics2D::colliderCount(), 1);
  EXPECT_EQ(NameOf(Physics2D::Linecast({0, 0}, {10, 0}, -1)), "box1");
  // box2 was made after box1 and also came back after it, so box1 still wins the tie.
  boxes[2]->SetActive(true);
  EXPECT_EQ(Physics2D::colliderCount(), 2);
  EXPECT_EQ(NameOf(Physics2D::Linecast({0, 0}, {10, 0}, -1)), "box1");
}

TEST_F(Physics2DTest, ThreeDQueriesAndTwoDQueriesKeepToTheirOwnWorlds) {
  // Layer 0 keeps the mask from explaining the miss: the 3D ray passes straight through this box's
  // place.
  Box("flat", {3.0f, 0.0f}, {1.0f, 1.0f}, 0);
  GameObject* solid = GameObject::Create("solid");
  solid->transform()->SetPosition({0.0f, 3.0f, 0.0f});
  solid->AddComponent<engine::BoxCollider>();
  EXPECT_FALSE(engine::Physics::Raycast(engine::Ray{{0, 0, 0}, {1, 0, 0}}, 10.0f));
  EXPECT_FALSE(Physics2D::Linecast({0, 0}, {0, 10}, -1));
}

TEST_F(Physics2DTest, NotANumberMeetsNothing) {
  GameObject* box = Box("box", {3.0f, 0.0f}, {1.0f, 1.0f});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(Physics2D::Linecast({nan, 0}, {10, 0}, -1));
  EXPECT_FALSE(Physics2D::Linecast({0, 0}, {10, nan}, -1));
  // A collider placed at no number is out of reach of casts and point tests until a finite
  // position brings it back.
  box->transform()->SetPosition({nan, 0.0f, 0.0f});
  EXPECT_FALSE(Physics2D::Linecast({0, 0}, {10, 0}, -1));
  EXPECT_FALSE(box->GetComponent<BoxCollider2D>()->OverlapPoint({3.0f, 0.0f}));
  box->transform()->SetPosition({3.0f, 0.0f, 0.0f});
  EXPECT_TRUE(Physics2D::Linecast({0, 0}, {10, 0}, -1));
  // The box spans 2.5 to 3.5 in x and -0.5 to 0.5 in y, so the point is near a corner but inside.
  EXPECT_TRUE(box->GetComponent<BoxCollider2D>()->OverlapPoint({3.4f, -0.4f}));
}

TEST_F(Physics2DTest, TemplatesCarryBoxes) {
  const auto tpl = engine::Template::Parse(R"({"name": "edge", "layer": 5, "components": [
      {"type": "BoxCollider2D", "size": [2, 4], "offset": [1, 0], "isTrigger": true}]})");
  ASSERT_TRUE(tpl);
  GameObject* go = engine::Object::Instantiate(*tpl);
  auto* c = go->GetComponent<BoxCollider2D>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->size(), Vector2(2.0f, 4.0f));
  EXPECT_EQ(c->offset(), Vector2(1.0f, 0.0f));
  EXPECT_TRUE(c->isTrigger);
  // Copying the live object is a second path, apart from building one out of the parsed template.
  GameObject* copy = engine::Object::Instantiate(go);
  EXPECT_EQ(copy->GetComponent<BoxCollider2D>()->size(), Vector2(2.0f, 4.0f));
}

}  // namespace
