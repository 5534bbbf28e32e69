// Range colliders: the collider each script call builds, resizes, replaces
// or removes, its size under the node's world scale (every axis taken out,
// a flat axis left as given), and the trigger reports a mover raises
// walking through it, frame by frame.
#include <cmath>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "area_fixture.h"
#include "scenes/adventure/node_range.h"

namespace adventure_test {
namespace {

using scenes::NodeRange;

class NodeRangeTest : public AreaFixture {
 protected:
  // A node at the origin whose world scale is parent × own scale.
  NodeRange* Range(Vector3 parentScale, Vector3 ownScale) {
    engine::GameObject* parent = Node("Markers", Vector3(0), parentScale);
    return Node("Point_1", Vector3(0), ownScale, parent->transform())->AddComponent<NodeRange>();
  }
  static int Colliders(const NodeRange& n) {
    return static_cast<int>(n.gameObject()->GetComponents<engine::Collider>().size());
  }
  // The collider's world half size along each axis, probed from the
  // node's position: a point 0.01 inside counts, one 0.01 outside does not.
  static void ExpectWorldHalf(const engine::Collider& c, Vector3 half, const std::string& row) {
    for (int axis = 0; axis < 3; ++axis) {
      if (half[axis] <= 0.02f) continue;
      Vector3 in(0), out(0);
      in[axis] = half[axis] - 0.01f;
      out[axis] = half[axis] + 0.01f;
      EXPECT_TRUE(c.ContainsPoint(in)) << row << " axis " << axis;
      EXPECT_FALSE(c.ContainsPoint(out)) << row << " axis " << axis;
    }
  }
};

enum class Kind { None, Sphere, Box };

struct SizeRow {
  const char* name;
  int type;
  float length, lengthY, lengthZ;
  Vector3 parentScale, ownScale;
  bool recreate;      // ReCreateCollider after the lengths
  Kind kind;
  Vector3 stored;     // the sphere's radius in x, or the box's size
  Vector3 worldHalf;  // as the world sees it (axes at 0 are not probed)
};

TEST_F(NodeRangeTest, ScriptCallsShapeTheColliderInWorldSizes) {
  const SizeRow rows[] = {
      {"circle at uniform scale 2", 0, 6, 4, 2, Vector3(2), Vector3(1), false, Kind::Sphere, Vector3(1.5f, 0, 0),
       Vector3(3)},
      {"box at scale 1", 1, 6, 4, 2, Vector3(1), Vector3(1), false, Kind::Box, Vector3(4, 2, 6), Vector3(2, 1, 3)},
      {"circle with no length removes", 0, 0, 5, 5, Vector3(1), Vector3(1), false, Kind::None, Vector3(0),
       Vector3(0)},
      {"box with no length removes", 1, 0, 5, 5, Vector3(1), Vector3(1), false, Kind::None, Vector3(0), Vector3(0)},
      {"NaN length removes", 1, NAN, 5, 5, Vector3(1), Vector3(1), false, Kind::None, Vector3(0), Vector3(0)},
      {"circle without a length rebuilt as a box", 0, -1, 4, 2, Vector3(2), Vector3(1), true, Kind::Box,
       Vector3(2, 1, -0.5f), Vector3(2, 1, 0)},
      // The world scale is taken out on every axis, accumulated over the parents.
      {"box on an uneven scale", 1, 6, 4, 2, Vector3(2, 1, 1), Vector3(1, 4, 0.5f), false, Kind::Box,
       Vector3(2, 0.5f, 12), Vector3(2, 1, 3)},
      {"circle on an uneven scale", 0, 6, 4, 2, Vector3(1), Vector3(1, 3, 1), false, Kind::Sphere,
       Vector3(1, 0, 0), Vector3(3)},
      {"box on a mirrored node", 1, 6, 4, 2, Vector3(1), Vector3(-2, 1, 1), false, Kind::Box, Vector3(2, 2, 6),
       Vector3(2, 1, 3)},
      // A flat node (an axis scaled to 0) keeps finite sizes.
      {"flat box", 1, 6, 4, 2, Vector3(1), Vector3(2, 0, 1), false, Kind::Box, Vector3(2, 2, 6), Vector3(2, 0, 3)},
      {"circle on a node scaled to nothing", 0, 6, 4, 2, Vector3(0), Vector3(1), false, Kind::Sphere,
       Vector3(3, 0, 0), Vector3(0)},
  };
  for (const SizeRow& r : rows) {
    engine::ResetWorld();
    NodeRange* n = Range(r.parentScale, r.ownScale);
    n->SetRangeType(r.type);
    n->SetRangeLength(r.length, r.lengthY, r.lengthZ);
    if (r.recreate) n->ReCreateCollider();
    engine::Collider* c = n->collider();
    switch (r.kind) {
      case Kind::None:
        EXPECT_EQ(c, nullptr) << r.name;
        EXPECT_EQ(Colliders(*n), 0) << r.name;
        continue;
      case Kind::Sphere: {
        auto* s = dynamic_cast<engine::SphereCollider*>(c);
        ASSERT_NE(s, nullptr) << r.name;
        EXPECT_FLOAT_EQ(s->radius(), r.stored.x) << r.name;
        break;
      }
      case Kind::Box: {
        auto* b = dynamic_cast<engine::BoxCollider*>(c);
        ASSERT_NE(b, nullptr) << r.name;
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(b->size()[i], r.stored[i]) << r.name << " axis " << i;
        break;
      }
    }
    EXPECT_TRUE(c->isTrigger()) << r.name;
    EXPECT_EQ(Colliders(*n), 1) << r.name;
    EXPECT_EQ(c->center(), Vector3(0)) << r.name;
    ExpectWorldHalf(*c, r.worldHalf, r.name);
  }
}

TEST_F(NodeRangeTest, ABareNodeHasNoColliderUntilAScriptShapesIt) {
  NodeRange* n = Range(Vector3(1), Vector3(1));
  Step(2);
  EXPECT_EQ(n->collider(), nullptr);
  EXPECT_EQ(n->GetRangeLength(), 10.0f);
  EXPECT_EQ(n->m_Color, engine::Color(0, 1, 1, 1));
  n->SetRangeType(0);  // the type it has: nothing happens
  EXPECT_EQ(Colliders(*n), 0);
  n->SetForwardAngle(30.0f);
  EXPECT_EQ(n->m_fForwardAngle, 30.0f);
  EXPECT_EQ(Colliders(*n), 0) << "the forward angle builds nothing";
  n->ReCreateCollider();
  auto* s = dynamic_cast<engine::SphereCollider*>(n->collider());
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->radius(), 5.0f) << "the initial length of 10";
}

TEST_F(NodeRangeTest, ChangingTheTypeReplacesTheColliderWithinTheCall) {
  NodeRange* n = Range(Vector3(1), Vector3(1));
  n->SetRangeLength(6, 4, 2);
  ASSERT_NE(dynamic_cast<engine::SphereCollider*>(n->collider()), nullptr);
  n->SetRangeType(1);
  EXPECT_NE(dynamic_cast<engine::BoxCollider*>(n->collider()), nullptr);
  EXPECT_EQ(Colliders(*n), 1) << "the sphere went before the box came";
  // A type outside the enumeration is kept and takes the box rules.
  n->SetRangeType(7);
  EXPECT_EQ(n->rangeType(), 7);
  EXPECT_NE(dynamic_cast<engine::BoxCollider*>(n->collider()), nullptr);
  n->SetRangeType(0);
  EXPECT_NE(dynamic_cast<engine::SphereCollider*>(n->collider()), nullptr);
  EXPECT_EQ(Colliders(*n), 1);
}

TEST_F(NodeRangeTest, ABoxWithoutAnYLengthLeavesTheFoundColliderAsItIs) {
  NodeRange* n = Range(Vector3(1), Vector3(1));
  auto* placed = n->gameObject()->AddComponent<engine::SphereCollider>();
  placed->set_radius(0.7f);
  placed->set_center(Vector3(0, 1, 0));
  // Lengths of 0 with no collider taken over yet: nothing to remove.
  n->SetRangeLength(0, 0, 2);
  EXPECT_EQ(Colliders(*n), 1);
  n->SetRangeType(1);
  EXPECT_EQ(n->collider(), placed) << "found on the node, kept whatever its kind";
  n->SetRangeLength(6, 0, 2);
  EXPECT_EQ(n->collider(), placed);
  EXPECT_FLOAT_EQ(placed->radius(), 0.7f);
  EXPECT_TRUE(placed->isTrigger());
  // Found and resized, its centre as it was.
  n->SetRangeType(0);
  EXPECT_EQ(n->collider(), placed);
  EXPECT_FLOAT_EQ(placed->radius(), 3.0f);
  EXPECT_EQ(placed->center(), Vector3(0, 1, 0));
  // Removing destroys it even though the scene placed it; a bare box range adds nothing.
  n->RemoveCollider();
  EXPECT_EQ(Colliders(*n), 0);
  n->RemoveCollider();
  n->SetRangeType(1);
  EXPECT_EQ(Colliders(*n), 0);
}

TEST_F(NodeRangeTest, ACapsuleFromTheSceneIsReplacedByTheFirstRefresh) {
  NodeRange* n = Range(Vector3(1), Vector3(1));
  n->gameObject()->AddComponent<engine::CapsuleCollider>();
  n->SetRangeLength(4, 4, 4);
  EXPECT_NE(dynamic_cast<engine::SphereCollider*>(n->collider()), nullptr);
  EXPECT_EQ(n->gameObject()->GetComponent<engine::CapsuleCollider>(), nullptr);
  EXPECT_EQ(Colliders(*n), 1);
}

// A mover walks along x through a range at the origin, one step per frame;
// the range is shaped and reshaped on the way.
struct Move {
  float x;                                   // where the mover stands this frame
  std::optional<std::tuple<float, int>> reshape;  // SetRangeLength(l, l, l) and SetRangeType before the frame
  std::vector<std::string> reports;
};

TEST_F(NodeRangeTest, AMoverRaisesEnterStayAndExitAsItWalksThroughTheRange) {
  // World scale 2: the range's diameter of 4 is 4 in the world, radius 2.
  NodeRange* n = Range(Vector3(2), Vector3(1));
  n->SetRangeLength(4, 4, 4);
  engine::GameObject* mover = Mover(Vector3(-4, 0, 0));
  const Move timeline[] = {
      {-3.0f, {}, {}},
      {-2.5f, {}, {}},
      {-1.5f, {}, {"enter Point_1"}},
      {-0.5f, {}, {"stay Point_1"}},
      {0.0f, {std::make_tuple(0.5f, 0)}, {"stay Point_1"}},  // shrunk to radius 0.25 around it: still in
      {0.8f, {}, {"exit Point_1"}},
      {1.5f, {std::make_tuple(4.0f, 1)}, {"enter Point_1"}},  // a box of 4: x up to 2
      {2.5f, {}, {"exit Point_1"}},
      {1.0f, {std::make_tuple(0.0f, 1)}, {}},  // removed: nothing to meet
      {0.0f, {}, {}},
  };
  int frame = 0;
  for (const Move& m : timeline) {
    if (m.reshape) {
      const auto [len, type] = *m.reshape;
      n->SetRangeType(type);
      n->SetRangeLength(len, len, len);
    }
    mover->transform()->SetPosition(Vector3(m.x, 0, 0));
    Step();
    EXPECT_EQ(Take(), m.reports) << "frame " << frame << " at x " << m.x;
    ++frame;
  }
}

// A script reshaping the range from inside a trigger report (the collider
// being reported is destroyed and replaced within the engine's pass).
class Reshaper : public engine::Behaviour {
 public:
  NodeRange* range = nullptr;
  int enters = 0;
  void OnTriggerEnter(engine::Collider*) override {
    if (++enters == 1) range->SetRangeType(1);
  }
};

TEST_F(NodeRangeTest, ReshapingFromInsideATriggerReportIsSafe) {
  NodeRange* n = Range(Vector3(1), Vector3(1));
  n->SetRangeLength(4, 4, 4);
  engine::GameObject* mover = Mover(Vector3(0));
  auto* reshaper = mover->AddComponent<Reshaper>();
  reshaper->range = n;
  Step();
  EXPECT_EQ(Take(), (Lines{"enter Point_1"}));
  EXPECT_NE(dynamic_cast<engine::BoxCollider*>(n->collider()), nullptr);
  Step(2);
  // The box is a new collider: met anew, then stayed in.
  EXPECT_EQ(Take(), (Lines{"enter Point_1", "stay Point_1"}));
  EXPECT_EQ(reshaper->enters, 2);
}

}  // namespace
}  // namespace adventure_test
