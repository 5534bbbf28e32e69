// The Voronoi records, events and breakpoints: the records' links, the
// breakpoint of two arcs, the circle of three sites and its convergence
// test, and the queue's order, against numbers worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "voronoi/breakpoint.h"
#include "voronoi/circle_event.h"
#include "voronoi/float_pair.h"
#include "voronoi/half_edge.h"
#include "voronoi/site_event.h"
#include "voronoi/tree_item.h"
#include "voronoi/vector_node.h"

namespace {

using namespace voronoi;

TEST(VoronoiRecords, PositionsAndLinks) {
  VectorNode n(3.0f, 4.0f);
  EXPECT_EQ(n.halfEdge(), nullptr);
  n.set_position(glm::vec3(1.0f, 2.0f, 5.0f));
  EXPECT_EQ(n.position(), glm::vec3(1.0f, 2.0f, 0.0f));
  EXPECT_EQ(n.x(), 1.0f);
  EXPECT_EQ(n.y(), 2.0f);
  EXPECT_EQ(VectorNode(glm::vec2(7.0f, 8.0f)).point(), glm::vec2(7.0f, 8.0f));

  HalfEdge a(&n), b(&n);
  EXPECT_EQ(a.GetFace(), &n);
  EXPECT_EQ(a.Next(), nullptr);
  EXPECT_EQ(a.Previous(), nullptr);
  EXPECT_EQ(a.Twin(), nullptr);
  EXPECT_EQ(a.GetTarget(), nullptr);
  a.SetTwin(&b);
  EXPECT_EQ(a.Twin(), &b);
  EXPECT_EQ(b.Twin(), nullptr) << "one side only";

  Pool<TreeItem> items;
  TreeItem* first = items.New(&n);
  first->SetHalfEdge(&a);
  TreeItem* copy = first->Copy(items);
  EXPECT_NE(copy, first);
  EXPECT_EQ(copy->GetNode(), &n);
  EXPECT_EQ(copy->GetHalfEdge(), &a);
  copy->SetHalfEdge(&b);
  EXPECT_EQ(first->GetHalfEdge(), &a);
}

struct BreakpointRow {
  float lx, ly, rx, ry, sweep;
  bool found;
  float x, y;  // by hand: the point equidistant from both sites and the line
};

TEST(VoronoiBreakpoint, MeetsWhereBothSitesAndTheLineAreEquallyFar) {
  const BreakpointRow rows[] = {
      {0, 1, 2, 0, -1, true, 0.83772f, 0.17544f},
      {2, 0, 0, 1, -1, true, 7.16228f, 12.82456f},
      {0, 0, 2, 0, -1, true, 1.0f, 0.0f},
      {1, 5, 3, 5, 2, true, 2.0f, 3.66667f},
      // The left site on the line: its arc is the ray up from it, met at
      // (0, 8.125), 3.125 from (0, 5), from (3, 9) and from the line.
      {0, 5, 3, 9, 5, true, 0.0f, 8.125f},
      {3, 9, 0, 5, 5, true, 0.0f, 8.125f},
      // The two parabolas do not meet: the position is kept.
      {0, -1, 0, 1, 0, false, 42.0f, -42.0f},
  };
  for (const BreakpointRow& r : rows) {
    SCOPED_TRACE(testing::Message() << "(" << r.lx << ", " << r.ly << ") (" << r.rx << ", " << r.ry << ") at " << r.sweep);
    VectorNode l(r.lx, r.ly), rt(r.rx, r.ry);
    TreeItem li(&l), ri(&rt);
    Breakpoint bp(&li, &ri);
    bp.setX(42.0f);
    bp.setY(-42.0f);
    EXPECT_EQ(bp.CalculateBreakpoint(r.sweep), r.found);
    EXPECT_NEAR(bp.getX(), r.x, 1e-4);
    EXPECT_NEAR(bp.getY(), r.y, 1e-4);
    if (r.found) {
      const double dl = std::hypot(bp.getX() - r.lx, bp.getY() - r.ly);
      EXPECT_NEAR(dl, std::hypot(bp.getX() - r.rx, bp.getY() - r.ry), 1e-4);
      EXPECT_NEAR(dl, bp.getY() - r.sweep, 1e-4);
    }
  }
  // Both sites on the line: the breakpoint stands between them, its height kept.
  VectorNode p(0, 3), q(4, 3);
  TreeItem pi(&p), qi(&q);
  Breakpoint top(&pi, &qi);
  top.setY(99.0f);
  EXPECT_TRUE(top.CalculateBreakpoint(3.0f));
  EXPECT_EQ(top.getX(), 2.0f);
  EXPECT_EQ(top.getY(), 99.0f);
}

struct CircleRow {
  float ax, ay, bx, by, cx, cy;
  bool found, converge;
  float x, y, r;
};

TEST(VoronoiCircle, TheCircleOfThreeSitesAndWhetherItsArcVanishes) {
  const CircleRow rows[] = {
      {0, 0, 1, 2, 3, 1, true, true, 1.5f, 0.5f, 1.58114f},
      {-1, 0, 0, 1, 1, 0, true, true, 0.0f, 0.0f, 1.0f},
      {1, 0, 0, 1, -1, 0, true, false, 0.0f, 0.0f, 1.0f},
      {1, 3, 2, 4, 3, 3, true, true, 2.0f, 3.0f, 1.0f},
      {0, 0, 1, 1, 2, 2, false, true, 0.0f, 0.0f, 0.0f},
      {1, 0, 1, 1, 1, 5, false, true, 0.0f, 0.0f, 0.0f},
  };
  for (const CircleRow& c : rows) {
    SCOPED_TRACE(testing::Message() << c.ax << "," << c.ay << " " << c.bx << "," << c.by << " " << c.cx << "," << c.cy);
    VectorNode a(c.ax, c.ay), b(c.bx, c.by), d(c.cx, c.cy);
    TreeItem ai(&a), bi(&b), di(&d);
    CircleEvent e(&ai, &bi, &di);
    EXPECT_EQ(e.CalculateCircle(), c.found);
    EXPECT_EQ(CircleEvent::DoBreakpointsConverge(e), c.converge);
    EXPECT_NEAR(e.X(), c.x, 1e-5);
    EXPECT_NEAR(e.Y(), c.y, 1e-5);
    EXPECT_NEAR(e.GetR(), c.r, 1e-5);
    EXPECT_NEAR(e.GetDistanceToLine(), c.y - c.r, 1e-5);
    EXPECT_FALSE(e.bare());
  }
}

TEST(VoronoiCircle, NearlyCollinearSitesStillHaveTheirCircle) {
  // Slopes 0 and 5e-7 apart: on no line, so there is a circle (far away),
  // equidistant from all three.
  VectorNode a(0, 0), b(1, 0), c(2, 5e-7f);
  TreeItem ai(&a), bi(&b), ci(&c);
  CircleEvent e(&ai, &bi, &ci);
  ASSERT_TRUE(e.CalculateCircle());
  EXPECT_NEAR(e.X(), 0.5, 1e-3) << "on the bisector of the first two";
  const double r = e.GetR();
  EXPECT_GT(r, 1e5);
  EXPECT_NEAR(std::hypot(e.X() - 2.0, e.Y() - 5e-7) / r, 1.0, 1e-5);
  EXPECT_FALSE(CircleEvent::DoBreakpointsConverge(e)) << "(0, 0), (1, 0), (2, 5e-7) turn anticlockwise";
}

TEST(VoronoiEvents, KeysAndTheirOrder) {
  const CircleEvent bare(2.0f, 3.0f);
  EXPECT_EQ(bare.GetR(), 0.0f);
  EXPECT_EQ(bare.GetDistanceToLine(), 3.0f);
  EXPECT_TRUE(bare.bare());
  VectorNode a(1, 3), b(2, 4), c(3, 3);
  TreeItem ai(&a), bi(&b), ci(&c);
  const FloatPair circle(CircleEvent(&ai, &bi, &ci));
  EXPECT_NEAR(circle.x, 2.0f, 1e-6);
  EXPECT_NEAR(circle.y, 2.0f, 1e-6);
  VectorNode s(4, 5);
  const FloatPair site{SiteEvent(&s)};
  EXPECT_EQ(site.x, 4.0f);
  EXPECT_EQ(site.y, 5.0f);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    FloatPair a, b;
    int sign;
  } rows[] = {
      {{1, 5}, {3, 5}, -1}, {{1, 5}, {0, 9}, 1}, {{2, 2}, {2, 2}, 0}, {{0, nan}, {0, -1e30f}, 1}, {{0, nan}, {0, nan}, 0},
  };
  for (const Row& r : rows) {
    const int c = FloatComparer::Compare(r.a, r.b);
    EXPECT_EQ((c > 0) - (c < 0), r.sign) << r.a.x << "," << r.a.y << " vs " << r.b.x << "," << r.b.y;
  }
}

}  // namespace
