#pragma once
// Rendering as data: renderers with their materials and particle systems,
// which advance with time in the engine's frame (after the Updates, before
// the LateUpdates) but draw nothing. Tests and client code read them.
// Animations and audio sources advance in the same step (animation.h,
// audio.h).
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/resources/asset.h"
#include "engine/objects/component.h"
#include "engine/ui/event.h"
#include "engine/render/material.h"

namespace engine {

// ---- renderers -------------------------------------------------------------

class Renderer : public Component {
 public:
  bool enabled() const { return enabled_; }
  void SetEnabled(bool on) { enabled_ = on; }
  // Enabled and on an active object.
  bool isVisible() const;

  // The material shared with other renderers (the instance, once `material` made one).
  std::shared_ptr<Material> sharedMaterial() const { return shared_.empty() ? nullptr : shared_[0]; }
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
  void SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }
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

  // The box the renderer's mesh takes in its object's space (the engine's
  // default mesh is the unit cube); templates set it as "bounds" with a
  // "center" and a "size".
  Bounds localBounds{Vector3(0.0f), Vector3(0.5f)};
  // The world-space axis-aligned box around that mesh where the object stands now.
  Bounds bounds() const;

  // Every renderer that exists, in the order they were made (the render
  // log walks them for each camera's draw).
  static const std::vector<Renderer*>& all();

  void CopyFrom(const Component& other) override;
  ~Renderer() override;

 protected:
  Renderer();

 private:
  bool enabled_ = true;
  std::vector<std::shared_ptr<Material>> shared_;
  std::vector<bool> instanced_;
  MaterialPropertyBlock block_;
};

class MeshRenderer : public Renderer {};
class SkinnedMeshRenderer : public Renderer {
 public:
  std::string sharedMesh;  // mesh name
  bool updateWhenOffscreen = false;
};
class SpriteRenderer : public Renderer {
 public:
  std::shared_ptr<Sprite> sprite;
  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  bool flipX = false;
  bool flipY = false;
};
class LineRenderer : public Renderer {
 public:
  std::vector<Vector3> positions;
  float startWidth = 1.0f, endWidth = 1.0f;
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
    float born;  // on the trail's own clock
  };
  // The live points are points_[head_..]: dropping the oldest moves the
  // head, and the room is kept for the points to come.
  std::vector<Point> points_;
  std::size_t head_ = 0;
  float clock_ = 0.0f;
};

// ---- particle systems ------------------------------------------------------

enum class ParticleSystemStopBehavior { StopEmittingAndClear, StopEmitting };

// The renderer of a particle system on the same object: where its
// particles sort (sortingLayerName, sortingOrder) among the other renderers.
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
  int maxParticles = 1000;
  float emissionRate = 10.0f;  // particles per second while emitting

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

  void Advance(float dt);
  void OnEnable() override;
  void OnDisable() override;
  ~ParticleSystem() override;

 private:
  template <class Fn>
  void ForTree(bool withChildren, Fn fn);
  // Births of `n` particles at the system's clock (dropped beyond maxParticles).
  void Born(int n);
  void DropAll() {
    head_ = 0;
    count_ = 0;
  }

  bool playing_ = false;
  bool paused_ = false;
  bool emitting_ = false;
  float time_ = 0.0f;        // within the cycle
  float delayLeft_ = 0.0f;
  float clock_ = 0.0f;       // the system's own time since it was made
  float emitCarry_ = 0.0f;   // the fraction of a particle the emission owes
  // Birth times of the live particles, oldest first, in a ring of
  // maxParticles entries (made at the first play, kept across plays): all
  // share one lifetime, so they die in the order they were born.
  std::vector<float> births_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

// Registers the rendering kinds: cameras, lights, projectors, the renderers,
// particle systems and the evolution material (render_kinds.cpp; called by
// RegisterUiComponents).
void RegisterRenderComponents();

}  // namespace engine
