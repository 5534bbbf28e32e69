#include "engine/objects/scene_ref.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/engine_access.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/scene.h"
#include "engine/objects/transform.h"

namespace engine::detail {

namespace {

struct Waiting {
  Ref<Component> owner;
  std::function<void()> resolve;
};

std::vector<Waiting>& Pending() {
  static std::vector<Waiting> p;
  return p;
}

// The root named `name`: one of the owner's scene first, then any other.
Transform* FindRoot(const GameObject* owner, std::string_view name) {
  const int handle = owner->scene().handle();
  Transform* other = nullptr;
  for (std::size_t i = 0; i < EngineAccess::SlotCount(); ++i) {
    GameObject* g = EngineAccess::SlotAt(i);
    if (!g || g->transform()->parent() || g->name() != name) continue;
    if (g->scene().handle() == handle) return g->transform();
    if (!other) other = g->transform();
  }
  return other;
}

}  // namespace

Transform* FindScenePath(const Component* owner, std::string_view path) {
  if (!owner || !owner->IsAlive() || !owner->gameObject()) return nullptr;
  Transform* self = owner->transform();
  if (path.empty()) return self;
  if (path.front() != '/') return self->Find(path);
  path.remove_prefix(1);
  const std::size_t slash = path.find('/');
  Transform* root = FindRoot(owner->gameObject(), path.substr(0, slash));
  if (!root || slash == std::string_view::npos) return root;
  const std::string_view rest = path.substr(slash + 1);
  return rest.empty() ? root : root->Find(rest);
}

std::optional<std::string> ScenePathOf(const Component* owner, const GameObject* target) {
  if (!target || !target->IsAlive()) return std::nullopt;
  const Transform* self = owner && owner->gameObject() ? owner->transform() : nullptr;
  std::vector<const Transform*> chain;
  for (const Transform* t = target->transform(); t; t = t->parent()) {
    if (t == self) {
      std::string out;
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!out.empty()) out += '/';
        out += (*it)->gameObject()->name();
      }
      return out;
    }
    chain.push_back(t);
  }
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) out.append("/").append((*it)->gameObject()->name());
  return out;
}

void WhenBuilt(const Component& owner, std::function<void()> resolve) {
  const GameObject* go = owner.gameObject();
  if (!go || !EngineAccess::Building(go)) {
    resolve();
    return;
  }
  Pending().push_back({Ref<Component>(const_cast<Component*>(&owner)), std::move(resolve)});
}

void ResolveBuilt(GameObject* const* built, std::size_t count) {
  std::vector<Waiting>& pending = Pending();
  if (pending.empty()) return;
  const std::unordered_set<const GameObject*> ours(built, built + count);
  // The build's own entries leave the list first: a lookup may wake no
  // object, but an owner's setter may start another build.
  std::vector<Waiting> now;
  auto keep = std::stable_partition(pending.begin(), pending.end(), [&](const Waiting& w) {
    Component* c = w.owner.raw();
    return !(w.owner && ours.count(c->gameObject()));
  });
  for (auto it = keep; it != pending.end(); ++it) now.push_back(std::move(*it));
  // Entries whose owner died wait for nothing.
  pending.erase(keep, pending.end());
  pending.erase(std::remove_if(pending.begin(), pending.end(), [](const Waiting& w) { return !w.owner; }),
                pending.end());
  for (Waiting& w : now)
    if (w.owner) w.resolve();
}

}  // namespace engine::detail
