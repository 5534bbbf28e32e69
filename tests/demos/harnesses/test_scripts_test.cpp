// The Voronoi test scenes on the engine: TestScript's fixed and random
// sites, cubes and cyan lines of every half-edge; TestScript2's objects on
// their paths with their sites following, the diagram rebuilt each frame
// and a stopped clock; the Catmull-Rom path's speed, its way through the
// control points and its end.
#include <cmath>
#include <memory>
#include <vector>

#include "demos/harnesses/catmull_rom_spline.h"
#include "demos/harnesses/test_script.h"
#include "demos/harnesses/test_script2.h"
#include "demos/demos_fixture.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/debug_lines.h"

namespace demos_test {
namespace {

using engine::GameObject;
using engine::Vector3;

// Half-edges on the faces' boundaries, walked as the drawing walks them.
std::size_t HalfEdgesOnFaces(const voronoi::VoronoiGenerator& g) {
  std::size_t n = 0;
  for (const auto& s : g.GetNodes()) {
    // Null for a face without edges, as with a single site; the loop then counts nothing.
    const voronoi::HalfEdge* first = s->halfEdge();
    // The walk ends at a null Next on an open chain, or when Next is the first half-edge again on
    // a closed one. Counting comes before that test, so the last half-edge is included: a closed
    // triangle gives 3, an open chain of two gives 2.
    for (const voronoi::HalfEdge* e = first; e; e = e->Next()) {
      ++n;
      if (e->Next() == first) break;
    }
  }
  return n;
}

// The points are held through the base type SplinePoint, which the spline works with; each one
// here wraps a fixed position.
std::vector<std::shared_ptr<scenes::SplinePoint>> Points(std::initializer_list<Vector3> at) {
  std::vector<std::shared_ptr<scenes::SplinePoint>> out;
  for (const Vector3& p : at) out.push_back(std::make_shared<scenes::MySplineVector>(p));
  return out;
}

using TestScriptTest = DemoTest;

TEST_F(TestScriptTest, UpToTwoSitesAreTheFixedPairEachWithACube) {
  for (int max : {0, 1, 2}) {
    SCOPED_TRACE(max);
    // SetUp resets the world once for the whole test, not for each max. Without this the previous
    // component would still stand and draw its own two lines.
    engine::ResetWorld();
    auto* t = GameObject::Create("Test")->AddComponent<demos::TestScript>();
    EXPECT_EQ(t->max, 0);
    // max has to be set before the first frame, which is when the sites are made.
    t->max = max;
    Frames(1);
    ASSERT_EQ(t->sites().size(), 2u);
    EXPECT_EQ(t->sites()[0]->position(), Vector3(12.0f, 58.0f, 0.0f));
    EXPECT_EQ(t->sites()[1]->position(), Vector3(46.0f, 55.0f, 0.0f));
    ASSERT_EQ(t->cubes().size(), 2u);
    EXPECT_EQ(t->cubes()[0]->transform()->position(), Vector3(12.0f, 58.0f, 0.0f));
    EXPECT_EQ(t->cubes()[1]->transform()->position(), Vector3(46.0f, 55.0f, 0.0f));
    // One edge, drawn once from each side.
    const auto lines = engine::DebugLines::lines();
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& l : lines) {
      EXPECT_EQ(l.color, engine::Color(0.0f, 1.0f, 1.0f, 1.0f));
      EXPECT_EQ(l.start.z, 0.0f);
      EXPECT_EQ(l.end.z, 0.0f);
      EXPECT_TRUE(l.depthTest);
    }
    // The two half-edges of one edge run in opposite directions, so each line starts exactly where
    // the other ends.
    EXPECT_EQ(lines[0].start, lines[1].end);
    EXPECT_EQ(lines[0].end, lines[1].start);
  }
}

TEST_F(TestScriptTest, RandomSitesLieInTheSquareAndEveryHalfEdgeIsDrawnEachFrame) {
  auto* t = GameObject::Create("Test")->AddComponent<demos::TestScript>();
  t->max = 40;
  Frames(1);
  ASSERT_EQ(t->sites().size(), 40u);
  ASSERT_EQ(t->cubes().size(), 40u);
  // The first two sites are the fixed pair and are skipped: y 58 and x 46 lie outside the 45.5
  // that bounds the random ones.
  for (std::size_t i = 2; i < t->sites().size(); ++i) {
    EXPECT_GE(t->sites()[i]->x(), -45.5f);
    EXPECT_LE(t->sites()[i]->x(), 45.5f);
    EXPECT_GE(t->sites()[i]->y(), -45.5f);
    EXPECT_LE(t->sites()[i]->y(), 45.5f);
    EXPECT_EQ(t->cubes()[i]->transform()->position(), t->sites()[i]->position());
  }
  ASSERT_NE(t->generator(), nullptr);
  const std::size_t edges = HalfEdgesOnFaces(*t->generator());
  // A diagram of n sites has at least n - 1 edges, each with two half-edges, so 40 sites give 78
  // or more.
  EXPECT_GE(edges, 2u * (40u - 1u));
  // The count was taken once, before the loop. Lines left over from an earlier frame would make it
  // grow.
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(engine::DebugLines::lines().size(), edges);
    Frames(1);
  }
  // Each line runs between two vertices of the diagram.
  for (const auto& l : engine::DebugLines::lines()) EXPECT_NE(l.start, l.end);
}

using TestScript2Test = DemoTest;

TEST_F(TestScript2Test, TheObjectsFollowTheirPathsAndTheirSitesFollowThem) {
  auto* t = GameObject::Create("Test")->AddComponent<demos::TestScript2>();
  std::vector<GameObject*> movers;
  for (int i = 0; i < 6; ++i) {
    GameObject* m = GameObject::Create("Mover");
    m->transform()->SetPosition(Vector3(10.0f * static_cast<float>(i), 3.0f * static_cast<float>(i), 0.0f));
    t->movingObjects.emplace_back(m);
    movers.push_back(m);
  }
  Frames(1);
  ASSERT_EQ(t->sites().size(), 6u);
  ASSERT_EQ(t->splines().size(), 6u);
  for (const demos::CatmullRomSpline& s : t->splines()) {
    ASSERT_EQ(s.points().size(), 10u);
    for (const auto& p : s.points()) {
      const Vector3 at = p->Position();
      // Equal to its own floor means a whole number, so each coordinate is one of the 100 integers
      // from -50 to 49.
      EXPECT_EQ(at.x, std::floor(at.x));
      EXPECT_EQ(at.y, std::floor(at.y));
      EXPECT_GE(at.x, -50.0f);
      EXPECT_LE(at.x, 49.0f);
      EXPECT_GE(at.y, -50.0f);
      EXPECT_LE(at.y, 49.0f);
      EXPECT_EQ(at.z, 0.0f);
    }
  }
  std::vector<Vector3> before;
  for (int frame = 0; frame < 30; ++frame) {
    before.clear();
    // Taken before the step, so that the distance measured below is the movement of one frame.
    for (GameObject* m : movers) before.push_back(m->transform()->position());
    Frames(1);
    for (std::size_t i = 0; i < movers.size(); ++i) {
      const Vector3 p = movers[i]->transform()->position();
      EXPECT_EQ(t->sites()[i]->x(), p.x);
      EXPECT_EQ(t->sites()[i]->y(), p.y);
      EXPECT_EQ(p.z, 0.0f);
      if (frame > 0) {
        // 5 / 60 is about 0.083 units. The straight distance is never longer than the way along
        // the curve, so only an upper bound is checked here.
        EXPECT_LE(glm::distance(p, before[i]), 5.0f / 60.0f + 1e-3f) << "5 units a second at most";
      }
    }
    // This frame drew the diagram of the previous frame's positions, then rebuilt it.
    EXPECT_EQ(engine::DebugLines::lines().size() > 0, true);
  }
  // The rebuilt diagram holds the sites where the objects stand.
  EXPECT_EQ(t->generator()->GetNodes().size(), 6u);
  // The addresses are compared, not the contents: the generator returns the very list that the
  // component moves, not a copy.
  EXPECT_EQ(&t->generator()->GetNodes(), &t->sites());
}

TEST_F(TestScript2Test, OneObjectMovesWithoutEdgesAndAStoppedClockStopsTheObjects) {
  auto* t = GameObject::Create("Test")->AddComponent<demos::TestScript2>();
  GameObject* m = GameObject::Create("Mover");
  t->movingObjects.emplace_back(m);
  Frames(1);
  const Vector3 first = m->transform()->position();
  // The path begins at its second point, index 1; one frame takes the object at most about 0.083
  // units on from there.
  EXPECT_LE(glm::distance(first, t->splines()[0].points()[1]->Position()), 5.0f / 60.0f + 1e-4f)
      << "onto the path just past its second point";
  Frames(30);
  EXPECT_NE(m->transform()->position(), first);
  EXPECT_TRUE(engine::DebugLines::lines().empty()) << "one site has no edges";
  engine::Time::SetTimeScale(0.0f);
  const Vector3 held = m->transform()->position();
  Frames(10);
  EXPECT_EQ(m->transform()->position(), held);
}

TEST_F(TestScript2Test, AStoppedClockStillDrawsAndRebuilds) {
  auto* t = GameObject::Create("Test")->AddComponent<demos::TestScript2>();
  for (int i = 0; i < 4; ++i) t->movingObjects.emplace_back(GameObject::Create("Mover"));
  Frames(2);
  engine::Time::SetTimeScale(0.0f);
  Frames(1);
  // Counted after one stopped frame. The sites no longer move, so every later rebuild has to give
  // the same number of lines.
  const std::size_t lines = engine::DebugLines::lines().size();
  EXPECT_GT(lines, 0u);
  for (int i = 0; i < 5; ++i) {
    Frames(1);
    EXPECT_EQ(engine::DebugLines::lines().size(), lines);
  }
}

TEST(CatmullRomSplineTest, APathOnALineMovesAtItsSpeedAndEndsOnce) {
  int ends = 0;
  // The callback counts into a local of this test by reference, so ends is declared before the
  // spline and outlives it.
  demos::CatmullRomSpline s(Points({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}), [&] { ++ends; });
  EXPECT_EQ(s.current(), Vector3(1, 0, 0));
  // 0.1 s at 5 units a second is 0.5, which leads from x = 1 to 1.5.
  const Vector3 p = s.Advance(0.1f, 5.0f);
  EXPECT_NEAR(p.x, 1.5f, 1e-3f);
  EXPECT_EQ(p.y, 0.0f);
  EXPECT_FALSE(s.ended());
  // This asks for 5 units where about 0.5 are left. The path stops exactly on its last inner point
  // and does not run on to x = 3.
  EXPECT_EQ(s.Advance(1.0f, 5.0f), Vector3(2, 0, 0));
  EXPECT_TRUE(s.ended());
  // A call after the end returns the same place and must not run the callback again, so ends stays
  // 1.
  EXPECT_EQ(s.Advance(1.0f, 5.0f), Vector3(2, 0, 0));
  EXPECT_EQ(ends, 1);
  // A step of nothing stays put.
  demos::CatmullRomSpline still(Points({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
  EXPECT_EQ(still.Advance(0.0f, 5.0f), Vector3(1, 0, 0));
}

TEST(CatmullRomSplineTest, APathPassesItsInnerPointsInOrderAtAnEvenPace) {
  // The first and last points only shape the curve. The path runs from index 1 to index 5 of these
  // seven.
  const auto pts = Points({{-40, -10, 0}, {0, 0, 0}, {10, 20, 0}, {30, 5, 0}, {20, -30, 0}, {-5, -20, 0}, {0, 40, 0}});
  demos::CatmullRomSpline s(pts);
  std::size_t next = 2;  // the inner points after the start, in order
  Vector3 last = s.current();
  float nearest = 1e9f;
  // The bound keeps a path that never ends from hanging the test. 5000 steps cover about 416
  // units, while the straight lines between the inner points add up to about 111.
  for (int i = 0; i < 5000 && !s.ended(); ++i) {
    const Vector3 p = s.Advance(1.0f / 60.0f, 5.0f);
    const float step = glm::distance(p, last);
    EXPECT_LE(step, 5.0f / 60.0f + 1e-3f);
    // The step that reaches the end may be cut short, so the lower bound holds only for the steps
    // before it.
    if (!s.ended()) {
      EXPECT_GE(step, 5.0f / 60.0f * 0.9f) << "at " << i;
    }
    last = p;
    const float d = glm::distance(p, pts[next]->Position());
    nearest = std::min(nearest, d);
    // Steps are about 0.083 long, so a path through the point has a position within about 0.042 of
    // it. A radius of 0.1 cannot be stepped over.
    if (d < 0.1f) {
      ++next;
      nearest = 1e9f;
    }
    // Index 6 is the outer point, which the path never reaches, so arriving there means that all
    // inner points were passed in order.
    if (next == pts.size() - 1) break;
  }
  EXPECT_EQ(next, pts.size() - 1) << "missed inner point " << next << " by " << nearest;
}

}  // namespace
}  // namespace demos_test
