#pragma once
// Rendering as data: renderers with their materials and particle systems,
// which advance with time in the engine's frame (after the Updates, before
// the LateUpdates); the scene renderer (scene_renderer.h) draws what they
// hold then. Animations and audio sources advance in the same step
// (animation.h, audio.h).
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/slot_list.h"
#include "engine/resources/asset.h"
#include "engine/objects/component.h"
#include "engine/ui/event.h"
#include "engine/render/material.h"

namespace engine {

class Mesh;

// ---- renderers -------------------------------------------------------------

class Renderer : public Component {
 public:
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on) { enabled_ = on; }
  // Enabled, not destroyed, and on an active object.
  bool isVisible() const;

  // The material shared with other renderers (the instance, once `material` made one).
  const std::shared_ptr<Material>& sharedMaterial() const;
  void set_sharedMaterial(std::shared_ptr<Material> m);
  // This renderer's own material: the first access replaces the shared
  // material with a copy of it that only this renderer uses.
  std::shared_ptr<Material> material();
  void set_material(std::shared_ptr<Material> m);
  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return shared_; }
  void set_sharedMaterials(std::vector<std::shared_ptr<Material>> ms);
  // Every slot made this renderer's own (as `material` does for the first).
  const std::vector<std::shared_ptr<Material>>& materials();
  bool hasInstancedMaterial(std::size_t slot = 0) const { return slot < instanced_.size() && instanced_[slot]; }

  // Overrides drawn over every material of this renderer, without a copy of
  // any: the block is copied in (no allocation once this renderer has held
  // one as large). An empty block clears the overrides.
  void SetPropertyBlock(const MaterialPropertyBlock& block) {
    block_ = block;
    ++materialsChanged_;
  }
  void GetPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }
  bool HasPropertyBlock() const { return !block_.isEmpty(); }
  // The value this renderer draws slot's material with: the property
  // block's, else the material's (0, zero, "" without a material).
  float DrawnFloat(int id, std::size_t slot = 0) const;
  Vector4 DrawnVector(int id, std::size_t slot = 0) const;
  const std::string& DrawnTexture(int id, std::size_t slot = 0) const;

  std::string sortingLayerName = "Default";
  int sortingOrder = 0;
  int sortingLayerID() const;
  bool receiveShadows = true;
  int shadowCastingMode = 1;  // 0 off, 1 on, 2 two-sided, 3 shadows only

  // The box the renderer's mesh takes in its object's space: the mesh's own
  // box as the mesh is now (the object's mesh filter's for a mesh renderer,
  // a skinned renderer's own), the unit cube for a renderer without a mesh.
  // A box set here (templates give it as "bounds" with a "center" and a
  // "size") stays as set whatever the mesh becomes.
  Bounds localBounds() const;
  void set_localBounds(const Bounds& b) {
    localBounds_ = b;
    boundsSet_ = true;
  }
  bool hasSetBounds() const { return boundsSet_; }
  // The world-space axis-aligned box around that mesh where the object stands now.
  Bounds bounds() const;

  // Every renderer that exists, in the order they were made (the render
  // log walks them for each camera's draw).
  static const std::vector<Renderer*>& all();

  // Goes up with every change of the material list or the property block
  // (a material's own values change on the material).
  std::uint64_t materialsChange() const { return materialsChanged_; }
  // What the scene renderer keeps of this renderer's draw from one frame to
  // the next (engine/render/scene_renderer.cpp; nobody else reads it).
  struct DrawKept;
  struct DrawKeptDeleter {
    void operator()(DrawKept* k) const;
  };
  std::unique_ptr<DrawKept, DrawKeptDeleter>& drawKept() const { return drawKept_; }

  void CopyFrom(const Component& other) override;
  ~Renderer() override;

 protected:
  Renderer();

 private:
  // The mesh whose box is this renderer's (none for the kinds that draw no mesh).
  virtual const Mesh* boxMesh() const { return nullptr; }

  bool enabled_ = true;
  Bounds localBounds_{Vector3(0.0f), Vector3(0.5f)};
  bool boundsSet_ = false;
  std::vector<std::shared_ptr<Material>> shared_;
  std::vector<bool> instanced_;
  MaterialPropertyBlock block_;
  std::uint64_t materialsChanged_ = 0;
  mutable std::unique_ptr<DrawKept, DrawKeptDeleter> drawKept_;
  detail::ListSlot listed_;  // its place in the list of every renderer
};

class MeshRenderer : public Renderer {
 private:
  const Mesh* boxMesh() const override;
};
// A renderer that draws a mesh of its own, as a mesh renderer draws its
// object's mesh filter's: in the mesh's bind pose (nothing here poses it
// by bones or animations), with its material, culled and sorted as a mesh
// renderer is. Templates name a built-in mesh ("mesh": "Quad").
class SkinnedMeshRenderer : public Renderer {
 public:
  const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
  void set_sharedMesh(std::shared_ptr<Mesh> m) {
    ++meshChanged_;
    mesh_ = std::move(m);
  }
  // Goes up whenever the renderer takes another mesh.
  std::uint64_t meshChange() const { return meshChanged_; }
  bool updateWhenOffscreen = false;

  // A clone shares the source's mesh, as a mesh filter's does.
  void CopyFrom(const Component& other) override;

 private:
  const Mesh* boxMesh() const override { return mesh_.get(); }

  std::shared_ptr<Mesh> mesh_;
  std::uint64_t meshChanged_ = 0;
};
// A sprite in its object's x-y plane: its rect at pixelsPerUnit pixels a
// unit around its pivot, tinted by `color`, mirrored by the flips.
class SpriteRenderer : public Renderer {
 public:
  std::shared_ptr<Sprite> sprite;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  bool flipX = false;
  bool flipY = false;
};
// A strip through its positions (world space, or the object's when not
// useWorldSpace) that faces the camera, its width and colour running from
// the start's to the end's along it; `loop` joins the last to the first.
class LineRenderer : public Renderer {
 public:
  std::vector<Vector3> positions;
  float startWidth = 1.0f, endWidth = 1.0f;
  Color startColor{1.0f}, endColor{1.0f};
  bool useWorldSpace = true;
  bool loop = false;
  int positionCount() const { return static_cast<int>(positions.size()); }
  void SetPosition(int index, const Vector3& p) {
    if (index >= 0 && index < positionCount()) positions[static_cast<std::size_t>(index)] = p;
  }
};
// A trail left by its object as it moves: a point wherever the object
// stands minVertexDistance or more from the newest point (while emitting),
// each dropped once it is `time` seconds old. It advances with the scaled
// frame time in the engine's frame, and only while it is visible (enabled,
// on an active object): a hidden trail neither records nor ages.
class TrailRenderer : public Renderer {
 public:
  TrailRenderer();
  ~TrailRenderer() override;

  float time = 5.0f;  // seconds a point lives
  float minVertexDistance = 0.1f;
  bool emitting = true;
  // Drawn as a strip facing the camera from the object (start) to the
  // oldest point (end), its width and colour running between these.
  float startWidth = 1.0f, endWidth = 0.0f;
  Color startColor{1.0f}, endColor{1.0f};

  // Drops every point.
  void Clear() {
    points_.clear();
    head_ = 0;
  }
  int positionCount() const { return static_cast<int>(points_.size() - head_); }
  // Oldest first; zero outside 0..positionCount-1.
  Vector3 GetPosition(int index) const;

  void Advance(float dt);

 private:
  struct Point {
    Vector3 position;
    double born;  // on the trail's own clock
  };
  // The live points are points_[head_..]: dropping the oldest moves the
  // head, and the room is kept for the points to come.
  std::vector<Point> points_;
  std::size_t head_ = 0;
  // Double precision: a float of hours would round each frame's step to
  // its coarse steps, and the points would live too long or too short.
  double clock_ = 0.0;
  detail::ListSlot liveSlot_;  // its place in the frame step's list of trails
};

// ---- particle systems ------------------------------------------------------

enum class ParticleSystemStopBehavior { StopEmittingAndClear, StopEmitting };
// Where the particles live: in the system's object's space (they follow it)
// or in the world's (left where they were born).
enum class ParticleSystemSimulationSpace { Local = 0, World = 1 };
// Where particles are born and which way they fly (the shape module): a
// sphere or half of one (+z) outward from the centre, a cone along +z from
// a disc; with the shape off, at the centre along +z.
enum class ParticleSystemShapeType { Sphere = 0, Hemisphere = 2, Cone = 4 };

// The renderer of a particle system on the same object: its live particles
// drawn as quads facing the camera with its material, and where they sort
// (sortingLayerName, sortingOrder) among the other renderers.
class ParticleSystemRenderer : public Renderer {};

class ParticleSystem : public Behaviour {
 public:
  // The "main module" settings.
  float duration = 5.0f;
  bool loop = true;
  bool playOnAwake = true;
  float startDelay = 0.0f;
  float startLifetime = 5.0f;
  float simulationSpeed = 1.0f;
  bool useUnscaledTime = false;
  int maxParticles = 1000;  // held within 0 .. 100,000
  float emissionRate = 10.0f;  // particles per second while emitting
  // Bursts of the emission: (time in the cycle, count), each once a cycle.
  std::vector<Vector2> bursts;
  // What each particle starts with: speed along its shape's direction,
  // size (world units across), colour and rotation (degrees, about the
  // view axis); gravity pulls at gravityModifier times 9.81 units/s^2 down.
  float startSpeed = 5.0f;
  float startSize = 1.0f;
  Color startColor{1.0f};
  float startRotation = 0.0f;
  float gravityModifier = 0.0f;
  ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
  bool shapeEnabled = true;
  ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
  float shapeAngle = 25.0f;  // degrees, the cone's
  float shapeRadius = 1.0f;
  // Over each particle's life (0 born .. 1 dying), linearly: its colour
  // times start .. end, its size times start .. end; it turns
  // rotationOverLifetime degrees a second.
  bool colorOverLifetimeEnabled = false;
  Color colorOverLifetimeStart{1.0f}, colorOverLifetimeEnd{1.0f};
  bool sizeOverLifetimeEnabled = false;
  float sizeOverLifetimeStart = 1.0f, sizeOverLifetimeEnd = 1.0f;
  float rotationOverLifetime = 0.0f;
  // The seed of the system's own random stream (0: one of its own, from the
  // order systems are made in), so that the engine's stream is untouched.
  std::uint32_t randomSeed = 0;

  void Play(bool withChildren = true);
  void Pause(bool withChildren = true);
  // Ends the emission; StopEmitting lets the live particles live out their
  // lifetime (the system plays until the last is gone), StopEmittingAndClear
  // drops them too.
  void Stop(bool withChildren = true, ParticleSystemStopBehavior how = ParticleSystemStopBehavior::StopEmitting);
  // Drops the live particles; a system that no longer emits stops.
  void Clear(bool withChildren = true);
  // Emits `count` particles at once (as many as maxParticles leaves room
  // for); a stopped system plays them out without emitting further.
  void Emit(int count);
  // Advances by `t` seconds (restarting first when `restart`).
  void Simulate(float t, bool withChildren = true, bool restart = true);

  bool isPlaying() const { return playing_ && !paused_; }
  bool isPaused() const { return paused_; }
  bool isStopped() const { return !playing_ && !paused_; }
  bool isEmitting() const { return emitting_; }
  // Playing or paused with particles or emission left, here or (with
  // children) anywhere below.
  bool IsAlive(bool withChildren = true) const;
  // Seconds into the current cycle (after the start delay).
  float time() const { return time_; }
  void set_time(float t) { time_ = t; }
  // The live particles: those emitted less than startLifetime ago (of the
  // system's own time, which simulationSpeed scales), at most maxParticles.
  int particleCount() const { return static_cast<int>(count_); }

  // A live particle: where it is and how it flies (in the simulation space)
  // and its age in seconds.
  struct Particle {
    Vector3 position{0.0f};
    Vector3 velocity{0.0f};
    float age = 0.0f;
  };
  // The i-th live particle, oldest first (0 <= i < particleCount()).
  Particle GetParticle(int i) const;
  // What a particle of that age shows (the start values through the
  // over-lifetime modules).
  Color ColorAt(float age) const;
  float SizeAt(float age) const;
  float RotationAt(float age) const;  // degrees

  void Advance(float dt);
  void OnEnable() override;
  void OnDisable() override;
  ~ParticleSystem() override;

 private:
  detail::ListSlot liveSlot_;  // its place in the frame step's list
  template <class Fn>
  void ForTree(bool withChildren, Fn fn);
  // Births of `n` particles at the system's clock (dropped beyond maxParticles).
  void Born(int n);
  void DropAll() {
    head_ = 0;
    count_ = 0;
  }
  // The bursts whose time lies in [from, to) of the cycle.
  void Burst(float from, float to);
  // A number in [0, 1] from the system's own stream.
  float Unit();

  bool playing_ = false;
  bool paused_ = false;
  bool emitting_ = false;
  float time_ = 0.0f;        // within the cycle
  float delayLeft_ = 0.0f;
  // The system's own time since it was made, in double precision: a float
  // of hours would round each step to its coarse steps (a frame at 120 a
  // second counted near twice after a day and a half).
  double clock_ = 0.0;
  float emitCarry_ = 0.0f;   // the fraction of a particle the emission owes
  // The live particles, oldest first, in a ring of maxParticles entries
  // (made at the first play, kept across plays): all share one lifetime, so
  // they die in the order they were born.
  struct Live {
    double born = 0.0;  // on the system's clock
    Vector3 position{0.0f};
    Vector3 velocity{0.0f};
  };
  std::vector<Live> births_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  std::minstd_rand rng_;
  bool seeded_ = false;
};

// Registers the rendering kinds: cameras, lights, projectors, the renderers,
// particle systems and the evolution material (render_kinds.cpp; called by
// RegisterUiComponents).
void RegisterRenderComponents();

}  // namespace engine
