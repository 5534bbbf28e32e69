// The one ordering of ray hits: nearest first, by distance only, NaN first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/objects/gameobject.h"
#include "engine/physics/physics.h"
#include "engine/core/resets.h"
#include "engine/objects/transform.h"
#include "scenes/social/ray_hit_comparer.h"

namespace {

using engine::RaycastHit;
using scenes::RayHitComparer;

RaycastHit At(float d) {
  RaycastHit h;
  h.distance = d;
  return h;
}

std::vector<float> Distances(const std::vector<RaycastHit>& hits) {
  std::vector<float> out;
  for (const auto& h : hits) out.push_back(h.distance);
  return out;
}

TEST(RayHitComparerTest, SortsNearestFirst) {
  std::vector<RaycastHit> hits{At(7.5f), At(2.0f), At(3.25f)};
  RayHitComparer::Comparer.Sort(hits);
  EXPECT_EQ(Distances(hits), (std::vector<float>{2.0f, 3.25f, 7.5f}));
  std::vector<RaycastHit> one{At(4.0f)};
  RayHitComparer::Comparer.Sort(one);
  EXPECT_EQ(Distances(one), (std::vector<float>{4.0f}));
}

// sign is the expected direction of Compare(a, b): -1 puts a first, 0 is a tie. Mirrored rows
// check that swapping the arguments flips it.
struct Row {
  float a, b;
  int sign;
};

TEST(RayHitComparerTest, ComparesTheDistancesAlone) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Plain < finds NaN neither below nor above a number, which would make it tie with everything
  // and break the sort; these rows demand that it ranks below 0 and ties with another NaN. The two
  // zeros must tie although their bits differ.
  const Row rows[] = {{1, 2, -1},    {2, 1, 1},       {3, 3, 0},        {nan, 0, -1}, {0, nan, 1},
                      {nan, nan, 0}, {-inf, 0, -1},   {inf, 1e30f, 1},  {-0.0f, 0.0f, 0}};
  for (const Row& r : rows) {
    const int c = RayHitComparer::Comparer.Compare(At(r.a), At(r.b));
    // Folds the result to -1, 0 or 1, since only its sign counts.
    EXPECT_EQ((c > 0) - (c < 0), r.sign) << r.a << " vs " << r.b;
  }
  // Equal distances are not broken by anything else of the hits.
  RaycastHit a = At(5), b = At(5);
  a.point = engine::Vector3(1, 2, 3);
  b.normal = engine::Vector3(0, 1, 0);
  EXPECT_EQ(RayHitComparer::Comparer.Compare(a, b), 0);
  EXPECT_EQ(RayHitComparer::Comparer.Compare(a, a), 0);
}

TEST(RayHitComparerTest, NaNDistancesSortFirstAndTheSortStaysConsistent) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<RaycastHit> hits;
  // i % 7 == 0 holds for 0, 7, 14, 21, 28 and 35, hence the 6 NaNs expected below. The other 34
  // values lie in 0 to 10 (i = 3 gives 111 % 11 = 1), so some repeat.
  for (int i = 0; i < 40; ++i) hits.push_back(At(i % 7 == 0 ? nan : static_cast<float>((i * 37) % 11)));
  RayHitComparer::Comparer.Sort(hits);
  std::size_t i = 0;
  while (i < hits.size() && std::isnan(hits[i].distance)) ++i;
  EXPECT_EQ(i, 6u);
  // Starts at i + 1 so that both sides lie past the leading NaNs, as a comparison with NaN would
  // fail; repeated values need LE, not LT.
  for (std::size_t k = i + 1; k < hits.size(); ++k) EXPECT_LE(hits[k - 1].distance, hits[k].distance);
}

// The picking road: every hit along a ray through real colliders, sorted.
TEST(RayHitComparerTest, OrdersTheHitsOfARealRayCast) {
  engine::ResetWorld();
  std::vector<engine::GameObject*> made;
  for (const float z : {9.0f, 3.0f, 6.0f}) {
    auto* go = engine::GameObject::Create("Box");
    go->transform()->SetPosition(engine::Vector3(0, 0, z));
    go->AddComponent<engine::BoxCollider>();
    made.push_back(go);
  }
  std::vector<RaycastHit> hits =
      engine::Physics::RaycastAll(engine::Ray{engine::Vector3(0, 0, -5), engine::Vector3(0, 0, 1)});
  // Turns the returned order around, so the test cannot pass merely because the cast already gave
  // nearest first.
  std::reverse(hits.begin(), hits.end());
  RayHitComparer::Comparer.Sort(hits);
  ASSERT_EQ(hits.size(), 3u);
  // The ray runs from z = -5 along +z, so it meets the box at 3 (made[1]) first and the one at 9
  // (made[0]) last.
  EXPECT_EQ(hits.front().gameObject(), made[1]);
  EXPECT_EQ(hits.back().gameObject(), made[0]);
  engine::ResetWorld();
}

}  // namespace
