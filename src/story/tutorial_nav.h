#pragma once
// The tutorial's trail of arrows on the town's ground: from the own player
// character (its navigation agent, found through the town controller) to a
// target object, along the route the navigation mesh gives, with arrows
// cloned from one template through a pool of the resource manager. The trail
// is laid again on every frame after the player character moved, and stays
// until the scripts hide it.
//
// Each route segment carries n = floor(length / Distance) arrows (at least
// one, at most kMaxArrowsPerSegment) spread evenly from its start corner and
// turned along the segment; a Distance of 0 (or one that is not a number)
// lays none. A trail asked for
// with another arrow template than the pool's takes its arrows from that
// template's pool: the old template's arrows go. A relayout allocates
// nothing once the pool holds its arrows. While a template loads (or is
// missing) one routine waits for it, however often the trail is asked for,
// and one request for its pool is under way; a request answered with no
// pool, or for a template the trail no longer wants (or whose pool request
// it holds already, as when it comes back to a template), is given back to
// the resource manager. A trail that goes gives back the requests it holds:
// the last one lets the template's pool and its bundle go.
// Main thread only.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/math/math.h"
#include "engine/navigation/navigation.h"
#include "engine/objects/object.h"

namespace core {
class GameObjectPool;
}

namespace story {

class TutorialNav final : public engine::Behaviour {
 public:
  static constexpr const char* kObjectName = "__TutorialNav";
  static constexpr std::size_t kMaxCorners = 32;
  // A spacing tiny beside the segment would take that many pooled arrows
  // (or more than an int counts) on every relayout: the count stops here.
  static constexpr int kMaxArrowsPerSegment = 256;
  using Corners = std::array<engine::Vector3, kMaxCorners>;

  // The live instance; a new "__TutorialNav" object with one when there is none.
  static TutorialNav* Instance();

  // Shows the trail from the own player character to the target with
  // arrows of the template at the path (nothing for a missing target).
  void SetTarget(const std::string& arrowPath, engine::Transform* target);
  // The same for the active object of that name ("target is null." when none).
  void SetTarget(const std::string& arrowPath, const std::string& targetName);
  // Takes the trail off the screen (deactivates the object).
  void Hide();

  engine::Ref<engine::Transform> _target;
  float Distance = 1.5f;
  // The world height of every arrow when 0 or more; below 0 (or endless, or
  // no number) the arrows keep the route's heights.
  float ArrowHeight = -1.0f;

  const std::string& ArrowPath() const { return _arrowPath; }
  // The pool of arrows held (none once the pool module let it go).
  core::GameObjectPool* Pool() const { return _pool.lock().get(); }

  // Calls place(position, rotation) for every arrow of a trail over the
  // corners, in order from the first corner; true when a segment's count
  // was held at kMaxArrowsPerSegment.
  template <class F>
  static bool ForEachArrow(std::span<const engine::Vector3> corners, float distance, float arrowHeight, F&& place);
  // Lays a trail over the corners with arrows from the pool (already
  // emptied); true when a segment's count was held at the cap.
  static bool LayArrows(std::span<const engine::Vector3> corners, float distance, float arrowHeight,
                        core::GameObjectPool& pool);
  // Returns the pool's arrows, asks the mesh for the route from the agent to
  // the target point into path and corners, and lays the trail along it;
  // true when a segment's count was held at the cap.
  static bool LayRoute(const engine::NavMeshAgent& agent, const engine::Vector3& target, engine::NavMeshPath& path,
                       Corners& corners, float distance, float arrowHeight, core::GameObjectPool& pool);

  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  // Lays the trail now when the pool of this path is held, else waits for it.
  void Show(const std::string& arrowPath);
  engine::Routine ShowPathRoutine(std::string arrowPath);
  void LoadArrowPool(const std::string& arrowPath);
  // Whether the trail holds a request of the template's pool besides the
  // one just answered (its record counts both).
  bool HoldsAnotherRequest(const std::string& arrowPath) const;
  void OnArrowPoolLoaded(const std::string& arrowPath, core::GameObjectPool* pool);
  // Lays the trail with the held pool (only returns its arrows when the agent or target has gone).
  void Lay();
  // The newest change of the agent's placement (its own or an ancestor's).
  std::uint64_t AgentSerial() const;

  static engine::Ref<TutorialNav> _instance;
  // Held through the pool module's handle: the module owns the pool.
  std::weak_ptr<core::GameObjectPool> _pool;
  // The template path the held pool was made for.
  std::string _poolPath;
  engine::Ref<engine::NavMeshAgent> _agent;
  std::string _arrowPath;
  engine::NavMeshPath _path;
  Corners _corners{};
  // The routine that waits for the template at _waitingPath (one at a time).
  engine::RoutineHandle _waiting;
  std::string _waitingPath;
  // The template of the pool request under way (empty once it was answered).
  std::string _requestedPath;
  // The templates whose pool the trail took through a request of its own,
  // one request each: a template come back to is shown with that one.
  std::vector<std::string> _heldPaths;
  // The agent's placement when the trail was last laid.
  std::uint64_t _agentSerial = 0;
  // The cap was said once: a trail is laid again on every move.
  bool _capLogged = false;
};

template <class F>
bool TutorialNav::ForEachArrow(std::span<const engine::Vector3> corners, float distance, float arrowHeight,
                               F&& place) {
  // No spacing to count with: the count would be unbounded (or not a number).
  if (distance == 0.0f || std::isnan(distance)) return false;
  bool capped = false;
  const std::size_t count = std::min(corners.size(), kMaxCorners);
  for (std::size_t i = 0; i + 1 < count; ++i) {
    engine::Vector3 start = corners[i];
    engine::Vector3 end = corners[i + 1];
    // An endless height is no height: the segment along it would hold no
    // number (infinity less itself), and so would every arrow on it.
    if (arrowHeight >= 0.0f && std::isfinite(arrowHeight)) start.y = end.y = arrowHeight;
    const engine::Vector3 along = end - start;
    // Compared as a float before the conversion: the quotient may be far
    // past what an int holds, or infinite.
    const float steps = std::floor(glm::length(along) / distance);
    int n = 1;
    if (steps > static_cast<float>(kMaxArrowsPerSegment)) {
      n = kMaxArrowsPerSegment;
      capped = true;
    } else if (steps >= 1.0f) {
      n = static_cast<int>(steps);
    }
    const engine::Quaternion rotation = engine::LookRotation(along, engine::vec::up);
    for (int j = 0; j < n; ++j)
      place(start + along * (static_cast<float>(j) / static_cast<float>(n)), rotation);
  }
  return capped;
}

}  // namespace story
