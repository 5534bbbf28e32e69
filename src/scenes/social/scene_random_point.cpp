/*
 * Picks a random point near a centre by sampling the navigation mesh a bounded number of times.
 */
#include "scenes/social/scene_random_point.h"

#include "engine/navigation/navigation.h"
#include "engine/math/random.h"

namespace scenes {

bool RandomNavPoint(const engine::Vector3& center, float range, engine::Vector3& result) {
  for (int i = 0; i < kRandomPointTries; ++i) {
    const engine::Vector3 candidate = engine::Random::insideUnitSphere() * range + center;
    engine::NavMeshHit hit;
    if (engine::NavMesh::SamplePosition(candidate, hit, kRandomPointSnap, engine::NavMesh::AllAreas)) {
      result = hit.position;
      return true;
    }
  }
  // No try hit the mesh: the centre itself is handed back, unsnapped.
  result = center;
  return true;
}

}  // namespace scenes
