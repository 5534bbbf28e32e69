// The physics world: colliders on objects, layers and masks, ray casts,
// line tests and overlaps, and pointers that reach the scene only where no
// UI element lies.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"

namespace {

using engine::BoxCollider;
using engine::CapsuleCollider;
using engine::Collider;
using engine::GameObject;
using engine::LayerMask;
using engine::Physics;
using engine::Ray;
using engine::RaycastHit;
using engine::SphereCollider;
using engine::Vector3;

constexpr float kTol = 2e-3f;  // the convex casts stop within a millimetre

// The reset also drops layer names set by a test, so a name given in one cannot leak into the
// next. Tests that run a table of worlds call it again for each row.
class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }

  // Layer 0 is in the default ray mask. The radius is set after the component is added, so a query
  // must see the changed radius and not the one the collider began with.
  static GameObject* Sphere(const std::string& name, Vector3 at, float radius, int layer = 0) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    go->SetLayer(layer);
    go->AddComponent<SphereCollider>()->set_radius(radius);
    return go;
  }
  static GameObject* Box(const std::string& name, Vector3 at, Vector3 size, int layer = 0) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    go->SetLayer(layer);
    go->AddComponent<BoxCollider>()->set_size(size);
    return go;
  }
  // The height counts the round ends: radius 0.5 and height 3 reach 1.5 above and below the centre
  // along y.
  static GameObject* Capsule(const std::string& name, Vector3 at, float radius, float height, int layer = 0) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(at);
    go->SetLayer(layer);
    auto* c = go->AddComponent<CapsuleCollider>();
    c->set_radius(radius);
    c->set_height(height);
    return go;
  }
  // Keeps the order of the hits, so that comparing the names also checks nearest first.
  static std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
    std::vector<std::string> out;
    for (const auto& h : hits) out.push_back(h.gameObject()->name());
    return out;
  }
  // Sorted, because the tests ask which colliders an overlap finds and not in which order;
  // expected lists must therefore be alphabetical.
  static std::vector<std::string> Names(std::vector<Collider*> cs) {
    std::vector<std::string> out;
    for (const Collider* c : cs) out.push_back(c->gameObject()->name());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Runs one frame of a sixtieth of a second, for updates, delayed destruction and injected input.
  static void Step() { engine::Engine::Get().Step(1.0f / 60.0f); }
  static const Ray kForward;
};
// The shared ray from the origin along +z; a sphere centred on it at z with radius r is met at
// distance z - r.
const Ray PhysicsTest::kForward{{0, 0, 0}, {0, 0, 1}};

TEST_F(PhysicsTest, ARayThroughThreeCollidersHitsEachOnceNearestFirst) {
  // Made farthest first, so the order comes from the distances.
  Capsule("Capsule", {0, 0, 15}, 0.5f, 3.0f);
  Box("Box", {0, 0, 10}, {2, 2, 2});
  Sphere("Sphere", {0, 0, 5}, 0.5f);

  const auto hits = Physics::RaycastAll(kForward);
  // An assertion that stops the test, since the loop below indexes distances[] by hit and must not
  // run past its three entries.
  ASSERT_EQ(Names(hits), (std::vector<std::string>{"Sphere", "Box", "Capsule"}));
  // The near surfaces: 5 - 0.5 for the sphere, 10 - 1 for the box, and 15 - 0.5 for the upright
  // capsule, which the ray meets on its side.
  const float distances[] = {4.5f, 9.0f, 14.5f};
  for (std::size_t i = 0; i < hits.size(); ++i) {
    SCOPED_TRACE(hits[i].gameObject()->name());
    EXPECT_NEAR(hits[i].distance, distances[i], kTol);
    // The ray starts at the origin with a direction of length 1, so the point's z equals the
    // distance.
    EXPECT_NEAR(hits[i].point.z, distances[i], kTol);
    EXPECT_NEAR(hits[i].normal.z, -1.0f, kTol);
    EXPECT_EQ(hits[i].transform(), hits[i].collider->transform());
  }

  RaycastHit nearest;
  ASSERT_TRUE(Physics::Raycast(kForward, nearest));
  EXPECT_EQ(nearest.gameObject()->name(), "Sphere");
  EXPECT_NEAR(nearest.distance, 4.5f, kTol);

  // A direction of any length is a direction; distances are along it.
  ASSERT_TRUE(Physics::Raycast(Vector3(0, 0, 0), Vector3(0, 0, 7), nearest));
  // The direction of length 7 is normalised first; otherwise the distance would come out as 4.5 /
  // 7.
  EXPECT_NEAR(nearest.distance, 4.5f, kTol);
  // From the far side the order turns round.
  EXPECT_EQ(Names(Physics::RaycastAll(Ray{{0, 0, 30}, {0, 0, -1}})), (std::vector<std::string>{"Capsule", "Box", "Sphere"}));
  // Side on: the capsule's round ends and the box's faces give their normals.
  ASSERT_TRUE(Physics::Raycast(Ray{{0, 10, 15}, {0, -1, 0}}, nearest));
  // Straight down on the capsule's upper end, which is at y 1.5.
  EXPECT_NEAR(nearest.distance, 10.0f - 1.5f, kTol);
  EXPECT_NEAR(nearest.normal.y, 1.0f, kTol);
  // At height 0.5 the ray runs inside the box's span of -1 to 1 and meets its +x face squarely.
  ASSERT_TRUE(Physics::Raycast(Ray{{5, 0.5f, 10}, {-1, 0, 0}}, nearest));
  EXPECT_NEAR(nearest.point.x, 1.0f, kTol);
  EXPECT_NEAR(nearest.normal.x, 1.0f, kTol);
  // A ray goes one way: with the colliders all ahead, turning it round finds nothing.
  EXPECT_FALSE(Physics::Raycast(Ray{{0, 0, 0}, {0, 0, -1}}));
}

// Colliders that come and go before the world is first asked: the ones
// that left are met nowhere, the others each once where they stand, nearest
// first (the spheres of radius 0.5 stand at z 2, 4, 6 and 8; one that went
// and came back stands where it is now).
TEST_F(PhysicsTest, CollidersThatComeAndGoBeforeAnyQueryAreMetAsTheyAreNow) {
  // The rows take colliders out from the end, the start and the middle of the order in which they
  // joined, since each may need different upkeep of the world's records.
  struct Row {
    const char* what;
    std::vector<std::string> leave;  // disabled in this order
    std::vector<std::string> back;   // then enabled again, moved to z 10
    std::vector<std::string> hits;
  };
  const Row rows[] = {
      {"none leaves", {}, {}, {"A", "B", "C", "D"}},
      {"the newest leaves", {"D"}, {}, {"A", "B", "C"}},
      {"the first leaves", {"A"}, {}, {"B", "C", "D"}},
      {"one in the middle, then the newest", {"B", "D"}, {}, {"A", "C"}},
      {"all, newest first", {"D", "C", "B", "A"}, {}, {}},
      {"all, oldest first", {"A", "B", "C", "D"}, {}, {}},
      {"one leaves and comes back further on", {"B"}, {"B"}, {"A", "C", "D", "B"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The fixture resets once per test, but each row needs its own empty world.
    engine::ResetWorld();
    std::vector<GameObject*> made;
    for (const char* name : {"A", "B", "C", "D"})
      made.push_back(Sphere(name, {0, 0, 2.0f * static_cast<float>(made.size() + 1)}, 0.5f));
    // The result is dereferenced without a check, so rows may name only A, B, C and D.
    const auto find = [&](const std::string& name) {
      return *std::find_if(made.begin(), made.end(), [&](GameObject* g) { return g->name() == name; });
    };
    for (const std::string& name : row.leave) find(name)->GetComponent<SphereCollider>()->SetEnabled(false);
    for (const std::string& name : row.back) {
      // Moved while disabled, so the collider rejoins at z 10 and must not be met at its old
      // place, z 4.
      find(name)->transform()->SetPosition({0, 0, 10});
      find(name)->GetComponent<SphereCollider>()->SetEnabled(true);
    }
    // The spheres all stand on the ray, so the number in the world equals the number of hits.
    EXPECT_EQ(Physics::colliderCount(), static_cast<int>(row.hits.size()));
    const auto hits = Physics::RaycastAll(kForward);
    EXPECT_EQ(Names(hits), row.hits);
    // Measured against the object's present position, so a sphere met at a stale place fails even
    // if the names agree.
    for (const RaycastHit& h : hits) EXPECT_NEAR(h.distance, h.transform()->position().z - 0.5f, kTol);
  }
}

// Five spheres stand 5 apart on one ray, so the list of names shows exactly which the mask, the
// distance and the trigger rule let through.
TEST_F(PhysicsTest, MasksLayersDistancesAndTriggers) {
  Sphere("Default", {0, 0, 5}, 0.5f, 0);
  Sphere("Ignored", {0, 0, 10}, 0.5f, LayerMask::NameToLayer("Ignore Raycast"));
  Sphere("Character", {0, 0, 15}, 0.5f, LayerMask::NameToLayer("Character"));
  Sphere("Layer31", {0, 0, 20}, 0.5f, 31);
  GameObject* trigger = Sphere("Trigger", {0, 0, 25}, 0.5f, 0);
  trigger->GetComponent<SphereCollider>()->set_isTrigger(true);

  struct Case {
    const char* name;
    std::function<std::vector<RaycastHit>()> cast;
    std::vector<std::string> hits;
  };
  // Returns a query to run later, not its result: the case must be cast inside the loop, in table
  // order. The arguments are captured by copy because they are gone by then.
  const auto all = [](float max, int mask, engine::QueryTriggerInteraction q = engine::QueryTriggerInteraction::UseGlobal) {
    return [=] { return Physics::RaycastAll(kForward, max, mask, q); };
  };
  // The order matters at the end: the last case moves "Default" to another layer for good, which
  // would change the answers of rows placed after it. The two distance rows lie on either side of
  // the third sphere's surface at 15 - 0.5 = 14.5.
  const Case cases[] = {
      {"default layers skip Ignore Raycast", all(Physics::kInfinity, Physics::DefaultRaycastLayers),
       {"Default", "Character", "Layer31", "Trigger"}},
      {"every layer", all(Physics::kInfinity, Physics::AllLayers), {"Default", "Ignored", "Character", "Layer31", "Trigger"}},
      {"one named layer", all(Physics::kInfinity, LayerMask::GetMask({"Character"})), {"Character"}},
      {"two named layers, an unknown name adds nothing",
       all(Physics::kInfinity, LayerMask::GetMask({"Character", "Default", "NoSuchLayer"})), {"Default", "Character", "Trigger"}},
      {"bit 31 (a negative mask)", all(Physics::kInfinity, 1 << 31), {"Layer31"}},
      {"no layer", all(Physics::kInfinity, 0), {}},
      {"max distance stops short of the third", all(14.4f, Physics::AllLayers), {"Default", "Ignored"}},
      {"max distance reaches its surface", all(14.6f, Physics::AllLayers), {"Default", "Ignored", "Character"}},
      {"triggers ignored", all(Physics::kInfinity, 1, engine::QueryTriggerInteraction::Ignore), {"Default"}},
      {"layer read when the query runs",
       [&] {
         // The layer changes after the collider has joined the world, so a layer remembered from
         // then would miss it.
         GameObject::Find("Default")->SetLayer(LayerMask::NameToLayer("Character"));
         return Physics::RaycastAll(kForward, Physics::kInfinity, LayerMask::GetMask({"Character"}));
       },
       {"Default", "Character"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Names(c.cast()), c.hits);
  }
  Physics::set_queriesHitTriggers(false);
  // Mask 1 is layer 0 alone. "Default" left that layer in the last case, so just the trigger
  // remains there, and the global setting now hides it.
  EXPECT_EQ(Names(Physics::RaycastAll(kForward, Physics::kInfinity, 1)), std::vector<std::string>{});
  // An explicit Collide overrides the global setting, which counts only for UseGlobal.
  EXPECT_EQ(Names(Physics::RaycastAll(kForward, Physics::kInfinity, 1, engine::QueryTriggerInteraction::Collide)),
            std::vector<std::string>{"Trigger"});
}

TEST_F(PhysicsTest, LayerNamesAreSettings) {
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
  EXPECT_EQ(LayerMask::NameToLayer("SceneObstacle"), 12);
  EXPECT_EQ(LayerMask::NameToLayer("UIRT"), 14);
  EXPECT_EQ(LayerMask::NameToLayer("NoSuchLayer"), -1);
  // Unnamed layers such as 3 read as an empty name, yet looking up the empty name must not find
  // one of them.
  EXPECT_EQ(LayerMask::NameToLayer(""), -1);
  EXPECT_EQ(LayerMask::LayerToName(5), "UI");
  EXPECT_EQ(LayerMask::LayerToName(3), "");
  // Numbers outside 0..31 give an empty name instead of being used as an index.
  EXPECT_EQ(LayerMask::LayerToName(32), "");
  EXPECT_EQ(LayerMask::LayerToName(-1), "");
  // Bits 8 and 11 together: 256 + 2048 = 2304.
  EXPECT_EQ(LayerMask::GetMask({"Character", "ShadowCaster"}), (1 << 8) | (1 << 11));
  LayerMask::SetLayerName(20, "Terrain");
  EXPECT_EQ(LayerMask::NameToLayer("Terrain"), 20);
  EXPECT_EQ(LayerMask::GetMask(std::vector<std::string>{"Terrain"}), 1 << 20);
  LayerMask::SetLayerName(40, "Bad");  // refused with an error line
  EXPECT_EQ(LayerMask::NameToLayer("Bad"), -1);
  // Names set at run time go with the world, while the lookup simply answers -1 again.
  engine::ResetWorld();
  EXPECT_EQ(LayerMask::NameToLayer("Terrain"), -1);
}

// The steps form one chain: each starts from the state the one before it left, so they cannot be
// reordered or dropped without working out the distances again.
TEST_F(PhysicsTest, CollidersFollowTheirTransforms) {
  GameObject* parent = GameObject::Create("Parent");
  GameObject* ball = Sphere("Ball", {0, 0, 5}, 0.5f);
  ball->transform()->SetParent(parent->transform());
  RaycastHit hit;

  struct Change {
    const char* name;
    std::function<void()> change;
    bool hits;
    // Read only when a hit is expected; rows that miss put 0 here.
    float distance;
  };
  // The ball's local place becomes (0, 3, 8), so the parent at y -3 brings it to (0, 0, 8), and
  // half a turn about y puts it at z -8, behind the ray's start. With scale 2 it stands at z 16:
  // radius 0.25 counts as 0.5, giving 15.5, and the centre offset -1 counts as -2, giving 13.5.
  const Change steps[] = {
      {"where it was made", [] {}, true, 4.5f},
      {"moved along the ray", [&] { ball->transform()->SetPosition({0, 0, 8}); }, true, 7.5f},
      {"moved off the ray", [&] { ball->transform()->SetPosition({0, 3, 8}); }, false, 0},
      {"its parent moves it back", [&] { parent->transform()->SetPosition({0, -3, 0}); }, true, 7.5f},
      {"its parent turns it round behind the origin",
       [&] { parent->transform()->SetLocalRotation(engine::Euler(0, 180, 0)); }, false, 0},
      {"turned back and scaled up by its parent",
       [&] {
         parent->transform()->SetLocalRotation(engine::kIdentity);
         // The scale doubles the ball's local y from 3 to 6, so the parent must stand at -6 to
         // keep it on the ray.
         parent->transform()->SetPosition({0, -6, 0});
         parent->transform()->SetLocalScale({2, 2, 2});  // ball at z 16, radius 1
       },
       true, 15.0f},
      {"a new radius", [&] { ball->GetComponent<SphereCollider>()->set_radius(0.25f); }, true, 15.5f},
      {"a centre offset in local space", [&] { ball->GetComponent<SphereCollider>()->set_center({0, 0, -1}); }, true, 13.5f},
      {"its object deactivated", [&] { ball->SetActive(false); }, false, 0},
      {"active again", [&] { ball->SetActive(true); }, true, 13.5f},
      {"the collider disabled", [&] { ball->GetComponent<SphereCollider>()->SetEnabled(false); }, false, 0},
      {"enabled again", [&] { ball->GetComponent<SphereCollider>()->SetEnabled(true); }, true, 13.5f},
      {"taken from its parent where it stands", [&] { ball->transform()->SetParent(nullptr); }, true, 13.5f},
  };
  for (const Change& s : steps) {
    SCOPED_TRACE(s.name);
    s.change();
    // The cast runs right after the change, with no frame between, so the query itself has to pick
    // up moved transforms.
    ASSERT_EQ(Physics::Raycast(kForward, hit), s.hits);
    if (s.hits) {
      EXPECT_NEAR(hit.distance, s.distance, kTol);
    }
  }

  // Moved by a behaviour between frames: the next query sees it.
  struct Mover : engine::Behaviour {
    void Update() override { transform()->Translate({0, 0, 1}, engine::Space::World); }
  };
  ball->AddComponent<Mover>();
  Step();
  ASSERT_TRUE(Physics::Raycast(kForward, hit));
  EXPECT_NEAR(hit.distance, 14.5f, kTol);
  EXPECT_EQ(Physics::colliderCount(), 1);
  // Destroyed at once, so the very next query and the count must already be without it.
  engine::Object::DestroyImmediate(ball);
  EXPECT_FALSE(Physics::Raycast(kForward));
  EXPECT_EQ(Physics::colliderCount(), 0);
}

// This differs from the 2D line cast, where a line that starts inside a box hits it at fraction 0.
TEST_F(PhysicsTest, ARayStartingInsideAColliderDoesNotHitIt) {
  Sphere("Around", {0, 0, 0}, 2.0f);
  Box("Ahead", {0, 0, 6}, {1, 1, 1});
  // The ray leaves the big sphere at z 2, but that way out is not reported as a hit either.
  EXPECT_EQ(Names(Physics::RaycastAll(kForward)), std::vector<std::string>{"Ahead"});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(kForward, hit));
  EXPECT_EQ(hit.gameObject()->name(), "Ahead");
  // From outside it is hit.
  ASSERT_TRUE(Physics::Raycast(Ray{{0, 0, -5}, {0, 0, 1}}, hit));
  EXPECT_EQ(hit.gameObject()->name(), "Around");
  // From z -5 to the sphere's near surface at z -2.
  EXPECT_NEAR(hit.distance, 3.0f, kTol);
}

TEST_F(PhysicsTest, LinecastsAndTheColliderAlone) {
  // Half a unit thick at z 10, so its faces are at 9.75 and 10.25; it spans y 0 to 2 and the lines
  // at y 1 cross its middle.
  Box("Wall", {0, 1, 10}, {4, 2, 0.5f});
  RaycastHit hit;
  // A camera stands at the first obstacle surface between pivot and target.
  ASSERT_TRUE(Physics::Linecast({0, 1, 0}, {0, 1, 20}, hit));
  EXPECT_EQ(hit.gameObject()->name(), "Wall");
  EXPECT_NEAR(hit.point.z, 9.75f, kTol);
  // The line ends 0.05 in front of the wall, and a hit beyond its end must not count.
  EXPECT_FALSE(Physics::Linecast({0, 1, 0}, {0, 1, 9.7f}));
  // The wall is still on layer 0 here; the same line finds it once its layer is changed below.
  EXPECT_FALSE(Physics::Linecast({0, 1, 0}, {0, 1, 20}, LayerMask::GetMask({"SceneObstacle"})));
  GameObject::Find("Wall")->SetLayer(LayerMask::NameToLayer("SceneObstacle"));
  EXPECT_TRUE(Physics::Linecast({0, 1, 0}, {0, 1, 20}, LayerMask::GetMask({"SceneObstacle"})));
  EXPECT_FALSE(Physics::Linecast({0, 1, 0}, {0, 1, 0}));  // no length, no line

  // Asked for by the base type, which finds the box collider without naming its shape.
  Collider* wall = GameObject::Find("Wall")->GetComponent<Collider>();
  ASSERT_TRUE(wall->Raycast(Ray{{0, 1, 30}, {0, 0, -1}}, hit, 100.0f));
  EXPECT_NEAR(hit.point.z, 10.25f, kTol);
  // The face is 30 - 10.25 = 19.75 away, within a reach of 100 but not of 10.
  EXPECT_FALSE(wall->Raycast(Ray{{0, 1, 30}, {0, 0, -1}}, hit, 10.0f));
  const engine::Bounds b = wall->bounds();
  EXPECT_NEAR(b.size().x, 4.0f, kTol);
  EXPECT_NEAR(b.center.z, 10.0f, kTol);
}

TEST_F(PhysicsTest, OverlapsFindEachColliderOnceOnTheirLayers) {
  Sphere("Near", {1, 0, 0}, 0.5f);
  Box("Touching", {0, 2.5f, 0}, {1, 1, 1});  // its face at y 2
  Capsule("Far", {10, 0, 0}, 0.5f, 2.0f);
  Sphere("Char", {-1, 0, 0}, 0.5f, LayerMask::NameToLayer("Character"));
  // The box's face at y 2 is exactly on the sphere's surface, and touching counts as overlapping;
  // a radius of 1.9 leaves a gap of 0.1.
  EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 0}, 2.0f)), (std::vector<std::string>{"Char", "Near", "Touching"}));
  EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 0}, 1.9f)), (std::vector<std::string>{"Char", "Near"}));
  EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 0}, 2.0f, LayerMask::GetMask({"Character"}))),
            std::vector<std::string>{"Char"});
  // The second argument is half the box's size along each axis, as the turned box below shows.
  EXPECT_EQ(Names(Physics::OverlapBox({10, 0, 0}, {0.2f, 0.2f, 0.2f})), std::vector<std::string>{"Far"});
  // A box turned 45 degrees reaches the sphere on its diagonal.
  EXPECT_EQ(Names(Physics::OverlapBox({0, 0, 0}, {0.4f, 0.4f, 0.4f})), std::vector<std::string>{});
  // Unturned, the box ends at x 0.4, short of the spheres that begin at 0.5 on either side.
  // Turned, its edge reaches 0.4 * 1.414 = 0.566 and meets both.
  EXPECT_EQ(Names(Physics::OverlapBox({0, 0, 0}, {0.4f, 0.4f, 0.4f}, engine::Euler(0, 45, 0))),
            (std::vector<std::string>{"Char", "Near"}));
  // The test sphere's lowest point is at 1.1 - 0.2 = 0.9, under the capsule's top; from 1.3 it is
  // at 1.1, above it.
  EXPECT_TRUE(Physics::CheckSphere({10, 1.1f, 0}, 0.2f));  // the capsule's top is at y 1
  EXPECT_FALSE(Physics::CheckSphere({10, 1.3f, 0}, 0.2f));
  EXPECT_TRUE(Physics::CheckBox({0, 2.5f, 0}, {0.1f, 0.1f, 0.1f}));
  // Filled with two nulls beforehand, to show that the query empties the caller's vector even when
  // it finds nothing.
  std::vector<Collider*> out{nullptr, nullptr};
  EXPECT_EQ(Physics::OverlapSphere({5, 5, 5}, 0.5f, out), 0);
  EXPECT_TRUE(out.empty());
}

TEST_F(PhysicsTest, ScreenPointRaysFromTheCamera) {
  engine::Screen::SetResolution(800, 600);
  GameObject* camObj = GameObject::Create("Main Camera");
  camObj->SetTag("MainCamera");
  auto* cam = camObj->AddComponent<engine::Camera>();
  Sphere("Centre", {0, 0, 10}, 1.0f);
  Sphere("Right", {4, 0, 10}, 1.0f);
  RaycastHit hit;
  // The middle pixel of the 800 by 600 screen looks straight along the camera's axis, where
  // "Centre" stands.
  ASSERT_TRUE(Physics::Raycast(cam->ScreenPointToRay({400, 300, 0}), hit));
  EXPECT_EQ(hit.gameObject()->name(), "Centre");
  // The pixel is worked out by projecting the sphere's centre, then turned back into a ray, so the
  // two conversions have to agree and no pixel depends on the field of view.
  const Vector3 right = cam->WorldToScreenPoint({4, 0, 10});
  ASSERT_TRUE(Physics::Raycast(cam->ScreenPointToRay(right), hit));
  EXPECT_EQ(hit.gameObject()->name(), "Right");
  // The same column as the centre but at the screen's edge, where the ray passes both spheres by.
  EXPECT_FALSE(Physics::Raycast(cam->ScreenPointToRay({400, 599, 0})));
}

// Writes its object's name when clicked. The log is used without a check, so it must be set before
// a frame can deliver a click, and it must outlive those frames.
struct SceneClicks : engine::Behaviour, engine::IPointerClickHandler {
  std::vector<std::string>* log = nullptr;
  void OnPointerClick(engine::PointerEventData&) override { log->push_back(gameObject()->name()); }
};

TEST_F(PhysicsTest, ATapOverUiReachesNoSceneCollider) {
  engine::Screen::SetResolution(800, 600);
  std::vector<std::string> log;
  GameObject* camObj = GameObject::Create("Main Camera");
  camObj->SetTag("MainCamera");
  camObj->AddComponent<engine::Camera>();
  // Lets pointers find colliders through this camera; the GraphicRaycaster on the canvas does the
  // same for UI elements, and the event system chooses between them.
  camObj->AddComponent<engine::PhysicsRaycaster>();
  GameObject* behind = Sphere("BehindButton", {0, 0, 10}, 1.0f);
  GameObject* aside = Sphere("Aside", {4, 0, 10}, 1.0f);
  // Both spheres and the button write to one log, so an extra click on the wrong target shows up
  // as an extra entry.
  behind->AddComponent<SceneClicks>()->log = &log;
  aside->AddComponent<SceneClicks>()->log = &log;

  // An overlay canvas with a button over the screen's centre.
  GameObject* canvas = GameObject::Create("Canvas", true);
  canvas->AddComponent<engine::Canvas>();
  canvas->AddComponent<engine::GraphicRaycaster>();
  GameObject* button = GameObject::Create("Button", true);
  button->transform()->SetParent(canvas->transform(), false);
  // The button is centred on the canvas and covers (400, 300), the pixel at which "BehindButton"
  // is seen.
  button->rectTransform()->SetSizeDelta({100, 100});
  button->AddComponent<engine::Image>();
  button->AddComponent<engine::Button>()->onClick.AddListener([&] { log.push_back("Button"); });
  engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  // One frame runs with the whole scene in place before the first pointer goes down.
  Step();

  // "Aside" is projected to its pixel, which must lie clear of the button for the second case to
  // mean anything.
  const Vector3 asideAt = camObj->GetComponent<engine::Camera>()->WorldToScreenPoint({4, 0, 10});
  struct Case {
    const char* name;
    engine::Vector2 at;
    std::vector<std::string> log;
    // True only for UI; a scene collider under the pointer does not count, as the second case
    // shows.
    bool overUi;
  };
  const Case cases[] = {
      {"over the button: the button, not the collider behind it", {400, 300}, {"Button"}, true},
      {"over the scene only: the collider", {asideAt.x, asideAt.y}, {"Aside"}, false},
      {"over nothing", {50, 50}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each tap, since the cases share one scene and one log.
    log.clear();
    engine::Input::InjectPointerDown(0, c.at);
    Step();
    // Asked while pointer 0 is still held down, after the frame that took in the press.
    EXPECT_EQ(engine::EventSystem::current()->IsPointerOverGameObject(0), c.overUi);
    // Released where it was pressed, which makes the pair a click; it must be in the log when the
    // next two frames are done.
    engine::Input::InjectPointerUp(0, c.at);
    Step();
    Step();
    EXPECT_EQ(log, c.log);
  }
}

TEST_F(PhysicsTest, TemplatesAndCopiesCarryColliders) {
  GameObject* a = Box("A", {0, 0, 5}, {2, 3, 4});
  a->GetComponent<BoxCollider>()->set_center({0, 1, 0});
  a->GetComponent<BoxCollider>()->set_isTrigger(true);
  GameObject* b = engine::Object::Instantiate(a);
  // The copy starts where the original stands, so it is moved 10 aside to let a ray meet one of
  // them alone.
  b->transform()->SetPosition({10, 0, 5});
  auto* copy = b->GetComponent<BoxCollider>();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->size(), Vector3(2, 3, 4));
  EXPECT_EQ(copy->center(), Vector3(0, 1, 0));
  EXPECT_TRUE(copy->isTrigger());
  // The copy has a collider of its own in the world and does not share the original's.
  EXPECT_EQ(Physics::colliderCount(), 2);
  // The centre offset lifts the box to y -0.5 to 2.5, and the ray at y 1 meets it. It is found
  // although it is a trigger, as the global setting allows by default. The name is read from the
  // copy because copying may change it.
  EXPECT_EQ(Names(Physics::RaycastAll(Ray{{10, 1, 0}, {0, 0, 1}})), std::vector<std::string>{b->name()});
}

TEST_F(PhysicsTest, QueriesAllocateNothingOnceWarm) {
  for (int i = 0; i < 50; ++i) Sphere("S" + std::to_string(i), {0, 0, 2.0f + i}, 0.25f);
  std::vector<RaycastHit> hits;
  std::vector<Collider*> overlaps;
  // Room for 64 is more than the 50 hits possible, so growth of the vectors themselves cannot
  // disturb the check.
  hits.reserve(64);
  overlaps.reserve(64);
  Physics::RaycastAll(kForward, hits);
  Physics::OverlapSphere({0, 0, 10}, 3.0f, overlaps);
  GameObject* mover = GameObject::Find("S10");
  // Taken after a first run of both queries; if a later one swapped or regrew a vector, its
  // storage would move and the addresses would differ.
  const auto* hitsData = hits.data();
  const auto* overlapData = overlaps.data();
  for (int i = 0; i < 100; ++i) {
    // S10 shifts among z 12, 12.1 and 12.2, so the queries repeat with a moved collider to take
    // in; it stays on the ray and the count stays 50.
    mover->transform()->SetPosition({0, 0, 12.0f + (i % 3) * 0.1f});
    EXPECT_EQ(Physics::RaycastAll(kForward, hits), 50);
    Physics::OverlapSphere({0, 0, 10}, 3.0f, overlaps);
  }
  // The caller's vectors kept their storage (the counting allocator of the
  // benchmark checks the whole path).
  EXPECT_EQ(hits.data(), hitsData);
  EXPECT_EQ(overlaps.data(), overlapData);
}

}  // namespace

namespace {

// Bad numbers come in by a collider's size, by its place and by the query's own arguments, and
// sound colliders must still be found beside them.
TEST_F(PhysicsTest, NumbersThatAreNoNumbersHitNothingAndBreakNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  GameObject* good = Sphere("Good", {0, 0, 5}, 0.5f);
  GameObject* bad = Sphere("BadRadius", {0, 0, 10}, nan);
  GameObject* lost = Sphere("Lost", {0, 0, 15}, 0.5f);
  // First placed properly and then lost, so a collider already set up has to cope with the bad
  // position.
  lost->transform()->SetPosition({nan, 0, 15});
  Box("Huge", {0, 0, 20}, {inf, 1, 1});
  (void)bad;
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast(Ray{{nan, 0, 0}, {0, 0, 1}}, hit));
  EXPECT_FALSE(Physics::Raycast(Ray{{0, 0, 0}, {0, nan, 1}}, hit));
  // A largest distance that is no number or is negative gives no hit, even with "Good" straight
  // ahead.
  EXPECT_FALSE(Physics::Raycast(kForward, hit, nan));
  EXPECT_FALSE(Physics::Raycast(kForward, hit, -1.0f));
  EXPECT_TRUE(Physics::OverlapSphere({nan, 0, 0}, 1.0f).empty());
  // Either answer is accepted for a radius that is no number, as long as at most one collider
  // comes back.
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 5}, nan).size() <= 1u);
  // The sound colliders are still found; the lost one is out until it is placed again.
  EXPECT_EQ(Names(Physics::RaycastAll(kForward)).front(), "Good");
  lost->transform()->SetPosition({0, 0, 15});
  const auto names = Names(Physics::RaycastAll(kForward));
  EXPECT_NE(std::find(names.begin(), names.end(), "Lost"), names.end());
  ASSERT_TRUE(Physics::Raycast(kForward, hit));
  EXPECT_EQ(hit.collider, good->GetComponent<Collider>());
  // A layer number outside 0..31 is on no mask.
  good->SetLayer(40);
  ASSERT_TRUE(Physics::Raycast(kForward, hit, Physics::kInfinity, Physics::AllLayers));
  EXPECT_NE(hit.gameObject(), good);
}

}  // namespace

// A new collider's shape for queries is made when its leaf enters the tree
// (at the first query after it joined), with the dimensions it had when it
// joined; whatever happens to it between its making and that query, every
// query meets it as it is then. A sphere of radius 0.5 at z 4, then one
// thing done right after its making; a ray along z from the origin.
TEST_F(PhysicsTest, ACollidersFirstQueryMeetsItAsItIsThenWhateverCameBetween) {
  struct Row {
    const char* what;
    // Runs between the making of the ball and the first query, and is handed the ball's object.
    std::function<void(GameObject*)> between;
    bool hit;
    float distance;  // of the hit
    float extent;    // of the collider's bounds (0 when out of the world)
  };
  // The ball's near surface is at 4 minus its radius: radius 1 gives 3, whether set directly or by
  // scale 2, and 1.5 gives 2.5. "Other" is met at 8 - 2 = 6.
  const Row rows[] = {
      {"nothing", [](GameObject*) {}, true, 3.5f, 0.5f},
      {"grown", [](GameObject* go) { go->GetComponent<SphereCollider>()->set_radius(1.0f); }, true, 3.0f, 1.0f},
      {"moved", [](GameObject* go) { go->transform()->SetPosition({0, 0, 6}); }, true, 5.5f, 0.5f},
      {"scaled", [](GameObject* go) { go->transform()->SetLocalScale({2, 2, 2}); }, true, 3.0f, 1.0f},
      {"disabled", [](GameObject* go) { go->GetComponent<SphereCollider>()->SetEnabled(false); }, false, 0, 0},
      {"disabled and enabled",
       [](GameObject* go) {
         // Leaves and rejoins before a query has run, so it must be in the world once, with its
         // present shape.
         go->GetComponent<SphereCollider>()->SetEnabled(false);
         go->GetComponent<SphereCollider>()->SetEnabled(true);
       },
       true, 3.5f, 0.5f},
      {"disabled, grown and enabled",
       [](GameObject* go) {
         auto* c = go->GetComponent<SphereCollider>();
         c->SetEnabled(false);
         // Resized while out of the world, so rejoining has to use the new radius and not the one
         // it left with.
         c->set_radius(1.5f);
         c->SetEnabled(true);
       },
       true, 2.5f, 1.5f},
      {"destroyed", [](GameObject* go) { GameObject::Destroy(go); }, false, 0, 0},
      // The room the destroyed one left is taken by the next collider made.
      {"destroyed and another made in its place",
       [](GameObject* go) {
         // Destroy waits for the end of a frame, so a step is run here; without it the new sphere
         // would be made while the old one still held its place.
         GameObject::Destroy(go);
         Step();
         Sphere("Other", {0, 0, 8}, 2.0f);
       },
       true, 6.0f, 0.5f},
      {"made a trigger", [](GameObject* go) { go->GetComponent<SphereCollider>()->set_isTrigger(true); }, true, 3.5f, 0.5f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    engine::ResetWorld();
    GameObject* go = Sphere("Ball", {0, 0, 4}, 0.5f);
    // Fetched before the change. In the rows that destroy the ball this pointer is dead, and the
    // loop leaves them before it is used.
    auto* c = go->GetComponent<SphereCollider>();
    row.between(go);
    Step();  // the frame that destroys what Destroy was asked of
    RaycastHit hit;
    ASSERT_EQ(Physics::Raycast(kForward, hit), row.hit);
    if (!row.hit) continue;
    EXPECT_NEAR(hit.distance, row.distance, kTol);
    // The row is recognised by the word "another" in its text, so rewording it would send it on to
    // the checks of the destroyed ball. Its extent column is not read.
    if (std::string(row.what).find("another") != std::string::npos) {
      EXPECT_EQ(hit.gameObject()->name(), "Other");
      continue;
    }
    EXPECT_EQ(hit.collider, c);
    EXPECT_NEAR(c->bounds().extents.z, row.extent, 1e-4f);
  }
}

// Asked of the collider itself before any query of the world, its box, its
// cast and its point test see its shape as it is now; so do the overlaps,
// and a collider whose placement is no number (kept out of Bullet's tree)
// still gives its box.
TEST_F(PhysicsTest, AColliderAskedBeforeAnyQueryAnswersFromItsShapeAsItIsNow) {
  GameObject* go = Sphere("Ball", {0, 0, 4}, 0.5f);
  auto* c = go->GetComponent<SphereCollider>();
  // Grown before anything has queried the world; the answers below all fit radius 1 and not 0.5.
  c->set_radius(1.0f);
  EXPECT_NEAR(c->bounds().extents.x, 1.0f, 1e-4f);
  // The point is 0.8 from the centre, inside the new radius but outside the old one.
  EXPECT_TRUE(c->ContainsPoint({0, 0, 3.2f}));
  RaycastHit hit;
  ASSERT_TRUE(c->Raycast(kForward, hit, 100.0f));
  EXPECT_NEAR(hit.distance, 3.0f, kTol);
  // The test sphere reaches z 3.1, past the ball's surface at 3; with the old radius that surface
  // would be at 3.5 and out of reach.
  EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 2.5f}, 0.6f)), (std::vector<std::string>{"Ball"}));

  // This ends the first ball, so go and c must not be used after it.
  engine::ResetWorld();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  GameObject* lost = Sphere("Lost", {nan, 0, 0}, 0.5f);
  auto* l = lost->GetComponent<SphereCollider>();
  EXPECT_FALSE(Physics::Raycast(kForward));
  // The position spoils the centre of the box, but its extents come from the radius and stay
  // finite.
  EXPECT_NEAR(l->bounds().extents.y, 0.5f, 1e-4f);
  // Enabled after the world's last walk of its colliders, nothing moved since.
  GameObject* later = Sphere("Later", {nan, 0, 0}, 0.75f);
  auto* lc = later->GetComponent<SphereCollider>();
  // Taken out before the next query, so that query passes without it; enabling it afterwards
  // leaves the bounds to be worked out when they are asked for.
  lc->SetEnabled(false);
  EXPECT_FALSE(Physics::Raycast(kForward));
  lc->SetEnabled(true);
  EXPECT_NEAR(lc->bounds().extents.y, 0.75f, 1e-4f);
  // A finite position brings "Lost" back onto the ray, met at 4 - 0.5 = 3.5, while "Later" stays
  // unplaced and out of the way.
  lost->transform()->SetPosition({0, 0, 4});
  ASSERT_TRUE(Physics::Raycast(kForward, hit));
  EXPECT_NEAR(hit.distance, 3.5f, kTol);
}
