#pragma once
// Walks the dolls of a map scene along paths of waypoints: MovePlayer with
// a doll's id, the waypoints (x, y, z each, in walking order) and a
// completion callback. The doll's root moves from point to point at
// WalkSpeed (linear position tweens), turns toward each point of a segment
// long enough for a turn, plays the walk clip during the walk and an idle
// at its end. Each id has at most one walk; a new walk replaces the one
// running. The walks are routines on the game manager's object, so they
// run independently of the tool. Dolls walk only once registered with
// AddDoll.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/objects/object.h"
#include "engine/core/routine.h"
#include "scenes/adventure/waypoint_walk.h"

namespace characters {
class DollControl;
}
namespace core {
class GameManager;
}

namespace scenes {

class MapWalkTool {
 public:
  // true when the walk reached its last waypoint; false when it did not
  // walk (no doll for the id, no game manager) or was replaced or its doll
  // went on the way.
  using Done = std::function<void(bool walked)>;

  MapWalkTool() = default;
  MapWalkTool(const MapWalkTool&) = delete;
  MapWalkTool& operator=(const MapWalkTool&) = delete;
  ~MapWalkTool();

  float AniFadeTime = 0.12f;
  float MinTurnaroundTime = 0.2f;
  float WalkSpeed = 8.0f;

  // The doll walked under the id (replacing one registered before).
  void AddDoll(std::int32_t id, characters::DollControl* doll);
  void RemoveDoll(std::int32_t id);

  // Starts the walk (its first step runs now). false, with done(false)
  // called at once, when no doll is registered for the id or there is no
  // game manager to run the walk.
  bool MovePlayer(std::int32_t id, const std::vector<float>& waypoints, Done done);

  static core::GameManager* GameMgr();
  // The id's walk is running.
  bool IsWalking(std::int32_t id) const;

 private:
  struct Walk;
  characters::DollControl* GetDoll(std::int32_t id) const;
  engine::Routine WalkRoutine(std::int32_t id, std::vector<float> waypoints, std::shared_ptr<Walk> walk);
  void Finish(std::int32_t id, const std::shared_ptr<Walk>& walk, bool walked);

  struct Entry {
    engine::RoutineHandle routine;
    std::shared_ptr<Walk> walk;
  };
  std::map<std::int32_t, Entry> m_kWalkRoutines;
  std::map<std::int32_t, engine::Ref<characters::DollControl>> m_kDolls;
};

}  // namespace scenes
