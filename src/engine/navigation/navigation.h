#pragma once
// Navigation of the world on Recast (building) and Detour (queries): a
// navigation mesh built from the scene's box colliders that carry a
// NavMeshSource (walkable floors, or obstacles cut out of them), nearest and
// random points, paths as corners, and agents that walk those paths on the
// frame clock.
//
// The mesh is one Detour tile. Its bytes (BakeData) can be stored and loaded
// back (LoadData) so that a scene needs no rebuild at load. The packing tool
// bakes a scene's mesh from its description (SourcesOf, Bake) and stores it
// in the scene's bundle as a baked file (EncodeBakedFile: the tile behind a
// small header with its size and checksum); loading the scene loads it
// (ApplyLoadedScene).
//
// Bad input (a point off the mesh, NaN, no mesh) answers false or an
// invalid path with an error line where the caller passed garbage; it never
// crashes. Steady-state queries and agent updates allocate nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/math/math.h"

namespace engine {

// Marks the box collider on its object as input to the navigation mesh.
class NavMeshSource final : public Component {
 public:
  // true: its top is ground to walk on; false: it blocks (cut out of the mesh).
  bool walkable = true;
};

struct NavMeshBuildSettings {
  float agentRadius = 0.5f;
  float agentHeight = 2.0f;
  float agentClimb = 0.4f;
  float agentSlope = 45.0f;  // degrees
  float cellSize = 0.1f;
  float cellHeight = 0.05f;
};

// A box that takes part in the mesh, as a BoxCollider with a NavMeshSource
// describes it: centre and size in the space that `toWorld` places.
struct NavMeshBox {
  Matrix4x4 toWorld{1.0f};
  Vector3 center{0.0f};
  Vector3 size{1.0f};
  bool walkable = true;
};

class SceneDescription;

struct NavMeshHit {
  Vector3 position{0.0f};
  float distance = 0.0f;
  bool hit = false;
  int mask = 0;
};

enum class NavMeshPathStatus { PathComplete = 0, PathPartial = 1, PathInvalid = 2 };

class NavMeshPath {
 public:
  NavMeshPath() { corners.reserve(kMaxCorners); }
  static constexpr int kMaxCorners = 256;
  std::vector<Vector3> corners;
  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
  void ClearCorners() {
    corners.clear();
    status = NavMeshPathStatus::PathInvalid;
  }
};

class NavMesh {
 public:
  static constexpr int AllAreas = -1;

  // Builds the mesh from the NavMeshSources in the world; false (with an
  // error line) when there is no walkable source or Recast fails.
  static bool Build(const NavMeshBuildSettings& settings = {});
  // The current mesh's bytes (empty without a mesh), to store and load again.
  static std::vector<std::uint8_t> BakeData();
  // Replaces the mesh with baked bytes; false (error line) for bytes that are
  // not a navigation mesh.
  static bool LoadData(const std::vector<std::uint8_t>& data);
  // Whether bytes are a tile that LoadData takes; false with the reason.
  static bool CheckData(const std::vector<std::uint8_t>& data, std::string* why);

  // Bakes the tile of these boxes without touching the current mesh; empty,
  // with the reason in `error`, when none is walkable or Recast fails.
  static std::vector<std::uint8_t> Bake(const std::vector<NavMeshBox>& boxes, const NavMeshBuildSettings& settings,
                                        std::string* error);
  // The navigation boxes of a scene description: every object with a
  // BoxCollider and a NavMeshSource, placed as the scene places it; objects
  // that start inactive (or under an inactive parent) and disabled
  // colliders take no part, as in the built scene.
  static std::vector<NavMeshBox> SourcesOf(const SceneDescription& scene);
  // The build settings of a scene: its "navigation" object (the fields of
  // NavMeshBuildSettings by name; absent fields keep their defaults).
  static NavMeshBuildSettings SettingsOf(const SceneDescription& scene);
  // The baked file of a tile ("ZQNM", format, size, checksum, the tile), and
  // the tile back out of one: false, with the reason, for a file that is
  // truncated, damaged or of another format.
  static std::vector<std::uint8_t> EncodeBakedFile(const std::vector<std::uint8_t>& tile);
  static bool DecodeBakedFile(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& tile,
                              std::string* why);

  // The mesh in use is the active scene's. After a described scene is
  // built (engine/objects/scene.cpp), its mesh is kept under its handle: the baked
  // file it carries (a bad file is an error line and the scene has no
  // mesh), or, without one, the mesh built at once from the world's
  // walkable sources when there are any, or none. A single load uses it at
  // once; an additive load leaves the mesh in use as it is until the scene
  // becomes active.
  static void ApplyLoadedScene(const SceneDescription& scene, int sceneHandle, bool single);
  // The active scene changed: a scene loaded from a description brings its
  // mesh (or none); other scenes leave the mesh as it is.
  static void OnActiveScene(int sceneHandle);
  static void OnSceneUnloaded(int sceneHandle);
  static bool hasMesh();
  static void Clear();

  // The nearest point on the mesh within maxDistance of source.
  static bool SamplePosition(const Vector3& source, NavMeshHit& hit, float maxDistance, int areaMask = AllAreas);
  // A random point on the mesh (area-weighted), from the engine's own
  // deterministic stream (SetRandomSeed).
  static bool RandomPoint(Vector3& out);
  static void SetRandomSeed(std::uint32_t seed);
  // The corners from source to target (both snapped to the mesh within a
  // short distance); false with an invalid path when either is off the mesh.
  static bool CalculatePath(const Vector3& source, const Vector3& target, int areaMask, NavMeshPath& path);
  static bool CalculatePath(const Vector3& source, const Vector3& target, NavMeshPath& path) {
    return CalculatePath(source, target, AllAreas, path);
  }
};

enum class ObstacleAvoidanceType {
  NoObstacleAvoidance = 0,
  LowQualityObstacleAvoidance = 1,
  MedQualityObstacleAvoidance = 2,
  GoodQualityObstacleAvoidance = 3,
  HighQualityObstacleAvoidance = 4
};

// Walks its object along Detour paths: accelerates towards `speed`, slows to
// stop within `stoppingDistance` of the destination, turns at `angularSpeed`
// (degrees a second) when `updateRotation` is on. A walk ends with the
// remaining distance below the stopping distance (strictly, so that a
// `remainingDistance() < stoppingDistance` arrival test sees it), or at the
// destination when the stopping distance is 0.
class NavMeshAgent final : public Behaviour {
 public:
  NavMeshAgent() { corners_.reserve(NavMeshPath::kMaxCorners); }

  // A walk with this much or less of its path left is at its end, whatever
  // the stopping distance.
  static constexpr float kPathEndDistance = 1e-3f;

  float speed = 3.5f;
  float acceleration = 8.0f;
  float angularSpeed = 120.0f;
  float stoppingDistance = 0.0f;
  float radius = 0.5f;
  float height = 2.0f;
  bool updateRotation = true;
  bool autoBraking = true;
  ObstacleAvoidanceType obstacleAvoidanceType = ObstacleAvoidanceType::HighQualityObstacleAvoidance;

  // Plans a path to the point (snapped to the mesh); false when the agent
  // or the point is off the mesh.
  bool SetDestination(const Vector3& target);
  // Puts the agent at the point on the mesh at once (its path is dropped);
  // false when the point is off the mesh.
  bool Warp(const Vector3& position);
  void ResetPath();
  // Moves the agent by the offset along the mesh's surface (it stays on the
  // mesh, sliding along its edges); the path, if any, is kept. Nothing when
  // the agent is off the mesh or the offset is not a number.
  void Move(const Vector3& offset);

  bool isStopped() const { return stopped_; }
  void set_isStopped(bool on) {
    ++writes_;
    stopped_ = on;
  }
  bool hasPath() const { return !corners_.empty(); }
  bool isOnNavMesh() const;
  Vector3 destination() const { return destination_; }
  Vector3 velocity() const { return velocity_; }
  NavMeshPathStatus pathStatus() const { return status_; }
  // Length of what is left of the path (0 without one).
  float remainingDistance() const;
  const std::vector<Vector3>& pathCorners() const { return corners_; }
  // How often the agent has been written, so that a caller that should
  // leave a steady agent alone can be seen doing so: each SetDestination,
  // Warp, ResetPath, Move and set_isStopped, and each setting (speed,
  // acceleration, angular speed, stopping distance, radius, height, the
  // rotation and braking flags, the avoidance type) found changed since
  // the last update. Settings are plain fields: a write of the value they
  // already hold changes nothing and is not seen.
  std::uint64_t writes() const { return writes_; }

  void Update() override;

 private:
  struct Settings {
    float speed, acceleration, angularSpeed, stoppingDistance, radius, height;
    bool updateRotation, autoBraking;
    ObstacleAvoidanceType obstacleAvoidanceType;
  };
  Settings CurrentSettings() const {
    return {speed, acceleration, angularSpeed, stoppingDistance, radius, height, updateRotation, autoBraking,
            obstacleAvoidanceType};
  }
  void CountChangedSettings();
  void DropPath();

  std::uint64_t writes_ = 0;
  Settings seen_ = CurrentSettings();
  std::vector<Vector3> corners_;  // ahead of the agent, nearest first
  std::size_t next_ = 0;
  Vector3 destination_{0.0f};
  Vector3 velocity_{0.0f};
  float speedNow_ = 0.0f;
  bool stopped_ = false;
  NavMeshPathStatus status_ = NavMeshPathStatus::PathInvalid;
};

// Registers the navigation types with the component registry (templates name them).
void RegisterNavigationComponents();

}  // namespace engine
