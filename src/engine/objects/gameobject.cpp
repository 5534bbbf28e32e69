/*
 * Builds game objects, attaches and swaps their components, and looks objects up by slot, name or
 * tag. The engine's `objects` list owns each object made here, and callers hold raw pointers.
 * AddComponent in the header constructs a component between BeginConstruct and EndConstruct, then
 * passes it to Attach, which takes ownership, enters behaviours in the engine's tables and syncs
 * them. The static lookups walk the list through SlotAt, so they share one test of which objects
 * still count.
 */
#include "engine/objects/gameobject.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/block_pool.h"
#include "engine/core/debug.h"
#include "engine/core/engine_impl.h"
#include "engine/core/kept_string.h"
#include "engine/objects/kind_cache.h"
#include "engine/objects/transform.h"

namespace engine {

// Walks from this object up to its root, so the cost grows with depth. Without a transform the
// answer is false.
bool GameObject::goingAway() const noexcept {
  for (const Transform* t = transform_; t; t = t->parent())
    if (t->gameObject()->destroyQueued()) return true;
  return false;
}

namespace {
// The object whose components are being constructed (set around their
// constructors so that a component knows its object from the start).
thread_local GameObject* t_constructing = nullptr;
}  // namespace

GameObject::GameObject(std::string name) : name_(std::move(name)) {}
// The name's room serves the next objects whose names are made in kept rooms.
GameObject::~GameObject() { KeptString::GiveRoom(std::move(name_)); }

void GameObject::MarkDestroyedByEngine() noexcept { MarkDestroyed(); }

// AddComponent saves Constructing() first and gives it back to EndConstruct, also when the
// constructor throws, so a constructor that adds components elsewhere gets its own object back
// afterwards.
void GameObject::BeginConstruct(GameObject* owner) { t_constructing = owner; }
void GameObject::EndConstruct(GameObject* previous) { t_constructing = previous; }
GameObject* GameObject::Constructing() { return t_constructing; }

GameObject* GameObject::Create(std::string name, bool rect) {
  auto& I = Engine::Get().impl();
  std::unique_ptr<GameObject> go(new GameObject(std::move(name)));
  GameObject* prev = t_constructing;
  t_constructing = go.get();
  std::unique_ptr<Transform> t(rect ? new RectTransform() : new Transform());
  t_constructing = prev;
  go->transform_ = t.get();
  // One block of the objects' smallest class holds this many: the room of
  // the components an object mostly has, taken once.
  go->components_.reserve(BlockPool::kGrain / sizeof(std::unique_ptr<Component>));
  go->components_.push_back(std::move(t));
  go->sceneHandle_ = I.creationScene;
  // Taken before the push_back below, so the size is the slot the object is about to fill.
  go->index_ = I.objects.size();
  GameObject* raw = go.get();
  I.objects.push_back(std::move(go));
  return raw;
}

Component* GameObject::Attach(std::unique_ptr<Component> c, detail::CloneFn clone, std::uint8_t phases,
                              bool hearsWillRender, std::uint32_t slotStep) {
  auto& I = Engine::Get().impl();
  Component* raw = c.get();
  raw->go_ = this;
  raw->clone_ = clone;
  components_.push_back(std::move(c));
  // The increment comes first, so the new serial differs from any earlier one and lookups kept
  // under the old serial no longer match.
  componentsChanged_ = ++detail::componentEpoch;
  if (hearsWillRender) {
    raw->hearsWillRender_ = true;
    ++willRender_;
    ++detail::willRenderComponents;
  }
  static detail::KindCache<Behaviour> behaviours;
  Behaviour* b = behaviours.Cast(raw);
  if (b) {
    // The three lists run in parallel: index_ names the same row in behaviours, phases and
    // slotSteps, so they must grow together.
    b->index_ = I.behaviours.size();
    I.behaviours.push_back(b);
    I.phases.push_back(phases);
    I.slotSteps.push_back(slotStep);
  }
  // The component is already owned and listed by now, so a late add still returns a valid pointer,
  // but to a component marked destroyed and never synced.
  if (!IsAlive() || destroying_) {
    Debug::LogError("AddComponent on '" + name_ + "', which is destroyed or being destroyed");
    raw->dying_ = true;
    if (b) I.DropBehaviour(b);
    raw->MarkDestroyedByEngine();
    return raw;
  }
  if (b) I.SyncBehaviour(b);
  return raw;
}

RectTransform* GameObject::ConvertToRect() {
  if (auto* r = dynamic_cast<RectTransform*>(transform_)) return r;
  GameObject* prev = t_constructing;
  t_constructing = this;
  std::unique_ptr<Component> rt(new RectTransform());
  t_constructing = prev;
  auto* r = static_cast<RectTransform*>(rt.get());
  Transform* old = transform_;
  r->TakePlaceOf(*old);
  transform_ = r;
  auto& I = Engine::Get().impl();
  for (auto& slot : components_) {
    if (slot.get() == old) {
      old->dying_ = true;
      old->MarkDestroyedByEngine();
      // The old transform moves out before its slot is refilled; assigning over it would delete it
      // at once, while callers may still hold it. Reusing the slot keeps the transform's place in
      // the order.
      I.deadComponents.push_back(std::move(slot));
      slot = std::move(rt);
      break;
    }
  }
  I.MaybeCollect(Engine::Get().inFrame());
  return r;
}

RectTransform* GameObject::rectTransform() const noexcept {
  return transform_ && transform_->isRect() ? static_cast<RectTransform*>(transform_) : nullptr;
}

Scene GameObject::scene() const { return Scene(sceneHandle_); }

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // A dying object still records the flag, but its lifecycle is no longer run.
  if (!IsAlive() || destroying_) return;
  Engine::Get().impl().SyncTree(this);
}

std::size_t GameObject::componentCount() const noexcept {
  std::size_t n = 0;
  for (const auto& c : components_)
    if (c) ++n;
  return n;
}

// Counts live components only: with slots {Transform, null, Image}, index 1 gives Image and index
// 2 gives null.
Component* GameObject::GetComponentAt(std::size_t i) const noexcept {
  for (const auto& c : components_) {
    if (!c) continue;
    if (i == 0) return c.get();
    --i;
  }
  return nullptr;
}

std::size_t GameObject::SlotCount() noexcept { return Engine::Get().impl().objects.size(); }

GameObject* GameObject::SlotAt(std::size_t i) noexcept {
  auto& objs = Engine::Get().impl().objects;
  if (i >= objs.size()) return nullptr;
  GameObject* g = objs[i].get();
  // An object merely queued for destruction is still returned until its destruction begins.
  return g && g->IsAlive() && !g->destroying_ ? g : nullptr;
}

int GameObject::ChildCount() const noexcept { return transform_->childCount(); }
GameObject* GameObject::ChildAt(int i) const noexcept { return transform_->GetChild(i)->gameObject(); }
GameObject* GameObject::ParentObject() const noexcept {
  return transform_->parent() ? transform_->parent()->gameObject() : nullptr;
}

std::vector<GameObject*> GameObject::AllObjects() {
  std::vector<GameObject*> out;
  for (std::size_t i = 0; i < SlotCount(); ++i)
    if (GameObject* g = SlotAt(i)) out.push_back(g);
  return out;
}

GameObject* GameObject::Find(std::string_view path) {
  if (path.empty()) return nullptr;
  bool rootOnly = false;
  if (path.front() == '/') {
    rootOnly = true;
    path.remove_prefix(1);
  }
  const auto slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  // "/Canvas/Panel/Title" gives first "Canvas" and rest "Panel/Title". Without the npos test, npos
  // + 1 would wrap to 0 and rest would be the whole path again.
  const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  for (std::size_t i = 0; i < SlotCount(); ++i) {
    GameObject* g = SlotAt(i);
    if (!g || !g->activeInHierarchy_ || g->name_ != first) continue;
    if (rootOnly && g->transform_->parent()) continue;
    if (rest.empty()) return g;
    Transform* t = g->transform_->Find(rest);
    // A missing or inactive target doesn't end the search: a later object of the same first name
    // may hold the path.
    if (t && t->gameObject()->activeInHierarchy_) return t->gameObject();
  }
  return nullptr;
}

// When several active objects share the tag, the one in the lowest slot wins.
GameObject* GameObject::FindWithTag(std::string_view tag) {
  for (std::size_t i = 0; i < SlotCount(); ++i) {
    GameObject* g = SlotAt(i);
    if (g && g->activeInHierarchy_ && g->tag_ == tag) return g;
  }
  return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  for (std::size_t i = 0; i < SlotCount(); ++i) {
    GameObject* g = SlotAt(i);
    if (g && g->activeInHierarchy_ && g->tag_ == tag) out.push_back(g);
  }
  return out;
}

}  // namespace engine
