#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/state_holders.h"
#include "engine/objects/transform.h"
#include "engine/render/mesh.h"
#include "engine/core/time.h"
#include "engine/ui/ui.h"

namespace engine {
namespace {
// Templates name the built-in types before any code refers to them.
const bool kTypesRegistered = (RegisterUiComponents(), true);
}  // namespace

namespace detail {

LiveList<ParticleSystem>& Particles() {
  static LiveList<ParticleSystem> l;
  return l;
}
LiveList<TrailRenderer>& Trails() {
  static LiveList<TrailRenderer> l;
  return l;
}
LiveList<Animation>& Animations() {
  static LiveList<Animation> l;
  return l;
}
LiveList<Animator>& Animators() {
  static LiveList<Animator> l;
  return l;
}
LiveList<AudioSource>& AudioSources() {
  static LiveList<AudioSource> l;
  return l;
}

// State holders advance after the frame's Updates, before LateUpdates, as
// the engine animates between the two.
void EnsureFrameHook() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  Engine::Get().AddFrameHook(FramePhase::AfterUpdate, [] {
    const float dt = Time::deltaTime();
    const float udt = Time::unscaledDeltaTime();
    Particles().ForEach([&](ParticleSystem& p) { p.Advance(p.useUnscaledTime ? udt : dt); });
    Trails().ForEach([&](TrailRenderer& t) { t.Advance(dt); });
    Animations().ForEach([&](Animation& a) { a.Advance(dt); });
    Animators().ForEach([&](Animator& a) { a.Advance(dt, udt); });
    const float heard = AudioSource::HeardDeltaTime();  // none in the background, at most a render's
    AudioSources().ForEach([&](AudioSource& s) { s.Advance(heard); });
  });
}

}  // namespace detail

// ---- renderers -------------------------------------------------------------

namespace {
// Every renderer in the order they were made; each keeps its place, so
// that a scene switch that destroys thousands pays once, not a search each.
detail::SlotList<Renderer>& AllRenderers() {
  static detail::SlotList<Renderer> l;
  return l;
}
}  // namespace

Renderer::Renderer() { AllRenderers().Add(this, listed_); }
Renderer::~Renderer() { AllRenderers().Remove(this, listed_); }
const std::vector<Renderer*>& Renderer::all() { return AllRenderers().items(); }

Bounds Renderer::localBounds() const {
  if (boundsSet_) return localBounds_;
  const Mesh* mesh = boxMesh();
  return mesh ? mesh->bounds() : localBounds_;
}

Bounds Renderer::bounds() const {
  const Transform* t = transform();
  const Bounds local = localBounds();
  return t ? local.Transformed(t->localToWorldMatrix()) : local;
}

const Mesh* MeshRenderer::boxMesh() const {
  const GameObject* go = gameObject();
  const MeshFilter* filter = go ? go->GetComponent<MeshFilter>() : nullptr;
  return filter ? filter->sharedMesh().get() : nullptr;
}

bool Renderer::isVisible() const {
  return enabled_ && !dying() && gameObject() && gameObject()->activeInHierarchy();
}

const std::shared_ptr<Material>& Renderer::sharedMaterial() const {
  static const std::shared_ptr<Material> kNone;
  return shared_.empty() ? kNone : shared_[0];
}

void Renderer::set_sharedMaterial(std::shared_ptr<Material> m) {
  ++materialsChanged_;
  if (shared_.empty()) {
    shared_.push_back(std::move(m));
    instanced_.push_back(false);
  } else {
    shared_[0] = std::move(m);
    instanced_[0] = false;
  }
}

std::shared_ptr<Material> Renderer::material() {
  if (shared_.empty()) {
    shared_.push_back(nullptr);
    instanced_.push_back(false);
  }
  if (!instanced_[0]) {
    ++materialsChanged_;
    shared_[0] = shared_[0] ? Material::Instance(*shared_[0]) : std::make_shared<Material>("Default-Material (Instance)");
    instanced_[0] = true;
  }
  return shared_[0];
}

void Renderer::set_material(std::shared_ptr<Material> m) {
  set_sharedMaterial(std::move(m));
  instanced_[0] = true;  // what the caller gave is this renderer's own now
}

void Renderer::set_sharedMaterials(std::vector<std::shared_ptr<Material>> ms) {
  ++materialsChanged_;
  shared_ = std::move(ms);
  instanced_.assign(shared_.size(), false);
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
  for (std::size_t i = 0; i < shared_.size(); ++i) {
    if (instanced_[i]) continue;
    ++materialsChanged_;
    shared_[i] = shared_[i] ? Material::Instance(*shared_[i]) : std::make_shared<Material>("Default-Material (Instance)");
    instanced_[i] = true;
  }
  return shared_;
}

float Renderer::DrawnFloat(int id, std::size_t slot) const {
  if (block_.Has(id, MaterialPropertyBlock::Kind::Float)) return block_.GetFloat(id);
  return slot < shared_.size() && shared_[slot] ? shared_[slot]->GetFloat(id) : 0.0f;
}

Vector4 Renderer::DrawnVector(int id, std::size_t slot) const {
  if (block_.Has(id, MaterialPropertyBlock::Kind::Vector)) return block_.GetVector(id);
  return slot < shared_.size() && shared_[slot] ? shared_[slot]->GetVector(id) : Vector4(0.0f);
}

const std::string& Renderer::DrawnTexture(int id, std::size_t slot) const {
  static const std::string kNone;
  if (block_.Has(id, MaterialPropertyBlock::Kind::Texture)) return block_.GetTexture(id);
  return slot < shared_.size() && shared_[slot] ? shared_[slot]->GetTexture(id) : kNone;
}

int Renderer::sortingLayerID() const { return SortingLayer::GetLayerValueFromName(sortingLayerName); }

void Renderer::CopyFrom(const Component& other) {
  Component::CopyFrom(other);
  const auto& o = static_cast<const Renderer&>(other);
  enabled_ = o.enabled_;
  sortingLayerName = o.sortingLayerName;
  sortingOrder = o.sortingOrder;
  receiveShadows = o.receiveShadows;
  shadowCastingMode = o.shadowCastingMode;
  localBounds_ = o.localBounds_;
  boundsSet_ = o.boundsSet_;
  // A clone shares the materials; an instance the source made is copied, so
  // that the clone's changes never reach the source.
  shared_ = o.shared_;
  instanced_ = o.instanced_;
  block_ = o.block_;
  ++materialsChanged_;
  for (std::size_t i = 0; i < shared_.size(); ++i) {
    if (instanced_[i] && shared_[i]) shared_[i] = Material::Instance(*shared_[i]);
  }
  if (auto* s = dynamic_cast<SpriteRenderer*>(this)) {
    const auto& os = static_cast<const SpriteRenderer&>(other);
    s->sprite = os.sprite;
    s->color = os.color;
    s->flipX = os.flipX;
    s->flipY = os.flipY;
  }
}

void SkinnedMeshRenderer::CopyFrom(const Component& other) {
  // The mesh first: the fields copied by name then find it held.
  if (const auto* o = dynamic_cast<const SkinnedMeshRenderer*>(&other)) {
    set_sharedMesh(o->mesh_);
    updateWhenOffscreen = o->updateWhenOffscreen;
  }
  Renderer::CopyFrom(other);
}

// ---- trails ----------------------------------------------------------------

TrailRenderer::TrailRenderer() {
  detail::Trails().Add(this, liveSlot_);
  detail::EnsureFrameHook();
}

TrailRenderer::~TrailRenderer() { detail::Trails().Remove(this, liveSlot_); }

Vector3 TrailRenderer::GetPosition(int index) const {
  if (index < 0 || index >= positionCount()) return Vector3(0.0f);
  return points_[head_ + static_cast<std::size_t>(index)].position;
}

void TrailRenderer::Advance(float dt) {
  if (!isVisible()) return;
  if (dt > 0.0f) clock_ += dt;
  while (head_ < points_.size() && clock_ - points_[head_].born >= time) ++head_;
  if (head_ == points_.size()) Clear();
  if (!emitting) return;
  const Vector3 at = transform()->position();
  if (head_ < points_.size() && glm::distance(points_.back().position, at) < minVertexDistance) return;
  // Full: the dropped front makes room before the vector would grow.
  if (head_ > 0 && points_.size() == points_.capacity()) {
    points_.erase(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
  points_.push_back({at, clock_});
}

// ---- particles -------------------------------------------------------------

template <class Fn>
void ParticleSystem::ForTree(bool withChildren, Fn fn) {
  if (!withChildren) {
    fn(*this);
    return;
  }
  for (ParticleSystem* p : GetComponentsInChildren<ParticleSystem>(true)) fn(*p);
}

void ParticleSystem::Play(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& p) {
    if (p.paused_) {
      p.paused_ = false;
      return;
    }
    if (p.playing_ && p.emitting_) return;
    p.playing_ = true;
    p.emitting_ = true;
    p.time_ = 0.0f;
    p.delayLeft_ = p.startDelay;
    p.emitCarry_ = 0.0f;
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& p) {
    if (p.playing_) p.paused_ = true;
  });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior how) {
  ForTree(withChildren, [how](ParticleSystem& p) {
    p.emitting_ = false;
    p.paused_ = false;
    if (how == ParticleSystemStopBehavior::StopEmittingAndClear || p.count_ == 0) {
      p.playing_ = false;
      p.time_ = 0.0f;
      p.DropAll();
    }
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForTree(withChildren, [](ParticleSystem& p) {
    p.DropAll();
    if (!p.emitting_) p.playing_ = false;
  });
}

void ParticleSystem::Emit(int count) {
  if (count <= 0) return;
  Born(count);
  if (count_ > 0) playing_ = true;
}

float ParticleSystem::Unit() {
  if (!seeded_) {
    // Systems without a seed of their own take one each, in the order they draw.
    static std::uint32_t made = 0;
    rng_.seed(randomSeed != 0 ? randomSeed : ++made);
    seeded_ = true;
  }
  constexpr auto lo = std::minstd_rand::min(), hi = std::minstd_rand::max();
  return static_cast<float>(rng_() - lo) / static_cast<float>(hi - lo);
}

namespace {

// A system never holds more than this many live particles, whatever its
// maxParticles says: the ring is made at its full size.
constexpr int kParticleLimit = 100000;

// A whole count of particles owed (a burst's, the emission's) as births: no
// more than any system can hold, so that a template's huge count converts.
int Births(float whole) {
  return whole >= static_cast<float>(kParticleLimit) ? kParticleLimit : static_cast<int>(whole);
}

}  // namespace

void ParticleSystem::Born(int n) {
  const std::size_t cap = static_cast<std::size_t>(std::clamp(maxParticles, 0, kParticleLimit));
  if (births_.size() != cap) {
    // A changed maximum: the ring is made anew (the oldest are kept first).
    std::vector<Live> kept;
    kept.reserve(cap);
    for (std::size_t i = 0; i < count_ && i < cap; ++i) kept.push_back(births_[(head_ + i) % births_.size()]);
    kept.resize(cap);
    births_.swap(kept);
    head_ = 0;
    count_ = std::min(count_, cap);
  }
  if (n <= 0 || count_ >= cap) return;
  const Transform* t = transform();
  const bool world = simulationSpace == ParticleSystemSimulationSpace::World && t;
  const Matrix4x4 toWorld = world ? t->localToWorldMatrix() : Matrix4x4(1.0f);
  constexpr float kPi = 3.14159265358979f;
  for (int i = 0; i < n && count_ < cap; ++i) {
    Vector3 at(0.0f), dir(0.0f, 0.0f, 1.0f);
    if (shapeEnabled) {
      const float u = Unit(), v = Unit(), w = Unit();
      if (shapeType == ParticleSystemShapeType::Cone) {
        // A point of the disc, flying out from the axis by as much of the
        // cone's angle as it lies out from the centre.
        const float r = std::sqrt(u), a = 2.0f * kPi * v;
        const Vector2 disc(r * std::cos(a), r * std::sin(a));
        at = Vector3(disc * shapeRadius, 0.0f);
        const float tilt = glm::radians(std::clamp(shapeAngle, 0.0f, 90.0f)) * r;
        dir = Vector3(std::sin(tilt) * std::cos(a), std::sin(tilt) * std::sin(a), std::cos(tilt));
      } else {
        // Uniform in the ball: a direction of the sphere and a radius.
        const float z = 1.0f - 2.0f * u, a = 2.0f * kPi * v, ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
        dir = Vector3(ring * std::cos(a), ring * std::sin(a), z);
        if (shapeType == ParticleSystemShapeType::Hemisphere) dir.z = std::abs(dir.z);
        at = dir * (shapeRadius * std::cbrt(w));
      }
    }
    Vector3 velocity = dir * startSpeed;
    if (world) {
      at = Vector3(toWorld * Vector4(at, 1.0f));
      velocity = t->TransformDirection(velocity);
    }
    births_[(head_ + count_) % cap] = {clock_, at, velocity};
    ++count_;
  }
}

void ParticleSystem::Burst(float from, float to) {
  for (const Vector2& b : bursts)
    if (b.x >= from && b.x < to && b.y >= 1.0f) Born(Births(b.y));
}

ParticleSystem::Particle ParticleSystem::GetParticle(int i) const {
  if (i < 0 || static_cast<std::size_t>(i) >= count_ || births_.empty()) return {};
  const Live& p = births_[(head_ + static_cast<std::size_t>(i)) % births_.size()];
  return {p.position, p.velocity, static_cast<float>(clock_ - p.born)};
}

Color ParticleSystem::ColorAt(float age) const {
  if (!colorOverLifetimeEnabled) return startColor;
  const float t = startLifetime > 0.0f ? std::clamp(age / startLifetime, 0.0f, 1.0f) : 0.0f;
  return startColor * glm::mix(colorOverLifetimeStart, colorOverLifetimeEnd, t);
}

float ParticleSystem::SizeAt(float age) const {
  if (!sizeOverLifetimeEnabled) return startSize;
  const float t = startLifetime > 0.0f ? std::clamp(age / startLifetime, 0.0f, 1.0f) : 0.0f;
  return startSize * (sizeOverLifetimeStart + (sizeOverLifetimeEnd - sizeOverLifetimeStart) * t);
}

float ParticleSystem::RotationAt(float age) const { return startRotation + rotationOverLifetime * age; }

void ParticleSystem::Simulate(float t, bool withChildren, bool restart) {
  ForTree(withChildren, [t, restart](ParticleSystem& p) {
    if (restart) {
      p.playing_ = false;
      p.paused_ = false;
      p.emitting_ = false;
      p.DropAll();
      p.Play(false);
    }
    p.Advance(t);
    p.paused_ = true;  // Simulate leaves the system paused, as the engine does
  });
}

bool ParticleSystem::IsAlive(bool withChildren) const {
  if (!withChildren) return playing_;
  for (const ParticleSystem* p : GetComponentsInChildren<ParticleSystem>(true))
    if (p->playing_) return true;
  return false;
}

void ParticleSystem::Advance(float dt) {
  if (!playing_ || paused_ || dt <= 0.0f) return;
  dt *= simulationSpeed;
  if (dt <= 0.0f) return;  // a speed of 0 holds everything where it is
  // The particles born before this step fly through it.
  if (count_ > 0) {
    Vector3 pull(0.0f, -9.81f * gravityModifier, 0.0f);
    if (simulationSpace == ParticleSystemSimulationSpace::Local && transform())
      pull = transform()->InverseTransformDirection(pull);
    for (std::size_t i = 0; i < count_; ++i) {
      Live& p = births_[(head_ + i) % births_.size()];
      p.velocity += pull * dt;
      p.position += p.velocity * dt;
    }
  }
  if (emitting_ && delayLeft_ > 0.0f) {
    const float used = std::min(delayLeft_, dt);
    delayLeft_ -= used;
    clock_ += used;
    dt -= used;
    if (dt <= 0.0f) return;
  }
  if (emitting_) {
    // Emits over the part of the step that lies within the cycle.
    float emitFor = dt;
    if (!loop && time_ + dt >= duration) emitFor = std::max(0.0f, duration - time_);
    const float from = time_;
    time_ += dt;
    bool wrapped = false;
    if (time_ >= duration) {
      if (loop && duration > 0.0f) {
        time_ = std::fmod(time_, duration);
        wrapped = true;
      } else {
        time_ = duration;
        emitting_ = false;
      }
    }
    clock_ += emitFor;
    if (!bursts.empty()) {
      // A burst at the cycle's very end (a system that does not loop) fires too.
      if (wrapped) {
        Burst(from, duration);
        Burst(0.0f, time_);
      } else {
        Burst(from, emitting_ ? time_ : duration + 1e-6f);
      }
    }
    emitCarry_ += emissionRate * emitFor;
    if (emitCarry_ >= 1.0f) {
      // The whole particles owed are born (those past the room dropped), the
      // fraction carried on.
      const float whole = std::floor(emitCarry_);
      emitCarry_ = std::isfinite(emitCarry_) ? emitCarry_ - whole : 0.0f;
      Born(Births(whole));
    }
    clock_ += dt - emitFor;
  } else {
    clock_ += dt;
  }
  // The oldest die first.
  while (count_ > 0 && clock_ - births_[head_].born >= startLifetime) {
    head_ = (head_ + 1) % births_.size();
    --count_;
  }
  if (!emitting_ && count_ == 0) playing_ = false;
}

void ParticleSystem::OnEnable() {
  detail::Particles().Add(this, liveSlot_);
  detail::EnsureFrameHook();
  if (playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
  detail::Particles().Remove(this, liveSlot_);
  Stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
}

// The engine's reset deletes objects without OnDisable: leave the frame lists.
ParticleSystem::~ParticleSystem() { detail::Particles().Remove(this, liveSlot_); }

}  // namespace engine
