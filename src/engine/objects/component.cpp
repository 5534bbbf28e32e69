/*
 * Keeps a behaviour's callbacks in step with its enabled flag and its object's state in the
 * hierarchy. SetEnabled syncs one behaviour, while SyncTree walks an object and its children,
 * parents first, and syncs the behaviours it meets. SyncBehaviour compares the wanted state with
 * live_ and delivers OnEnable or OnDisable when they differ, after a first Awake if that is still
 * due. Component accessors fall back to null, empty or "Untagged" without an owner.
 */
#include "engine/objects/component.h"

#include <string>

#include "engine/core/debug.h"
#include "engine/core/engine_impl.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"

namespace engine {

Component::Component() : go_(GameObject::Constructing()) {}
Component::~Component() = default;

void Component::MarkDestroyedByEngine() noexcept {
  if (go_) go_->componentsChanged_ = ++detail::componentEpoch;
  // Clearing the flag first keeps a repeated call from lowering either count twice.
  if (hearsWillRender_) {
    hearsWillRender_ = false;
    if (go_) --go_->willRender_;
    --detail::willRenderComponents;
  }
  MarkDestroyed();
}

Transform* Component::transform() const { return go_ ? go_->transform() : nullptr; }

const std::string& Component::name() const {
  static const std::string empty;
  return go_ ? go_->name() : empty;
}

const std::string& Component::tag() const {
  static const std::string untagged = "Untagged";
  return go_ ? go_->tag() : untagged;
}

bool Component::CompareTag(std::string_view tag) const { return go_ && go_->CompareTag(tag); }

Behaviour::~Behaviour() = default;

namespace detail {
namespace {
SlotStepFn g_slotSteppers[8] = {};
}  // namespace

std::uint8_t RegisterSlotStepper(SlotStepFn step) {
  // Slot 0 stays null, so 0 can mean refusal; registering the same function again returns its
  // earlier number.
  for (std::uint8_t n = 1; n < 8; ++n) {
    if (g_slotSteppers[n] == step) return n;
    if (!g_slotSteppers[n]) {
      g_slotSteppers[n] = step;
      return n;
    }
  }
  Debug::LogError("RegisterSlotStepper: no room for another stepper");
  return 0;
}

SlotStepFn SlotStepperAt(std::uint8_t n) { return g_slotSteppers[n & 7]; }
}  // namespace detail

void Behaviour::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  Engine::Get().impl().SyncBehaviour(this);
}

void Engine::Impl::SyncBehaviour(Behaviour* b) {
  GameObject* go = b->gameObject();
  if (!go || Dead(b) || go->destroying_ || go->building_) return;
  if (go->activeInHierarchy_ && !b->awoken_) {
    b->awoken_ = true;
    Call(b, "Awake", [b] { b->Awake(); });
  }
  // Worked out after Awake, which may have disabled the behaviour or destroyed its object.
  const bool want = !Dead(b) && !go->destroying_ && go->activeInHierarchy_ && b->enabled_ && b->awoken_;
  if (want && !b->live_) {
    // Set before OnEnable runs, so a SetEnabled(false) inside it finds a live behaviour and
    // delivers OnDisable.
    b->live_ = true;
    SyncRunning(b);
    QueueStart(b);
    Call(b, "OnEnable", [b] { b->OnEnable(); });
  } else if (!want && b->live_) {
    b->live_ = false;
    SyncRunning(b);
    Call(b, "OnDisable", [b] { b->OnDisable(); });
  }
  // Disabling alone leaves routines running here; an inactive object stops them.
  if (!go->activeInHierarchy_ && b->routines_.count_ > 0) StopAll(b);
}

void Engine::Impl::SyncRec(GameObject* go, bool parentActive) {
  if (!go->IsAlive()) return;
  go->activeInHierarchy_ = parentActive && go->activeSelf_;
  if (!go->destroying_ && !go->building_) {
    // Indexed with the size reread, since a callback may add components and move the vector's
    // storage.
    for (std::size_t i = 0; i < go->components_.size(); ++i) {
      Component* c = go->components_[i].get();
      if (!c) continue;
      if (auto* b = dynamic_cast<Behaviour*>(c)) SyncBehaviour(b);
    }
  }
  Transform* t = go->transform_;
  for (std::size_t i = 0; i < t->children_.size(); ++i)
    if (Transform* c = t->children_[i]) SyncRec(c->gameObject(), go->activeInHierarchy_);
}

void Engine::Impl::SyncTree(GameObject* go) {
  if (!go || !go->IsAlive()) return;
  Transform* p = go->transform_->parent_;
  SyncRec(go, p ? p->gameObject()->activeInHierarchy_ : true);
}

}  // namespace engine
