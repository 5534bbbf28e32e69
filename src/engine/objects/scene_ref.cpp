#include "engine/objects/scene_ref.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/engine_access.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/scene.h"
#include "engine/objects/transform.h"
#include "engine/ui/canvas.h"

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

// The roots by name, made once for a pass that looks up many references
// (a scene of many objects, each with a reference, would otherwise walk
// every object once per reference).
// It is made at the pass's first lookup from a root.
struct RootIndex {
  bool made = false;
  std::unordered_map<std::string, std::vector<Transform*>> byName;
  void Make() {
    made = true;
    for (std::size_t i = 0; i < EngineAccess::SlotCount(); ++i) {
      GameObject* g = EngineAccess::SlotAt(i);
      if (g && !g->transform()->parent()) byName[g->name()].push_back(g->transform());
    }
  }
};
RootIndex* g_Roots = nullptr;

// The root named `name`: one of the owner's scene first, then any other.
Transform* FindRoot(const GameObject* owner, std::string_view name) {
  const int handle = owner->scene().handle();
  Transform* other = nullptr;
  auto consider = [&](Transform* t) {
    if (t->gameObject()->scene().handle() == handle) return true;
    if (!other) other = t;
    return false;
  };
  if (g_Roots) {
    if (!g_Roots->made) g_Roots->Make();
    auto it = g_Roots->byName.find(std::string(name));
    if (it == g_Roots->byName.end()) return nullptr;
    for (Transform* t : it->second)
      if (t->IsAlive() && !t->parent() && consider(t)) return t;
    return other;
  }
  for (std::size_t i = 0; i < EngineAccess::SlotCount(); ++i) {
    GameObject* g = EngineAccess::SlotAt(i);
    if (!g || g->transform()->parent() || g->name() != name) continue;
    if (consider(g->transform())) return g->transform();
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

bool ScenePathInto(const Component* owner, const GameObject* target, std::string& out) {
  if (!target || !target->IsAlive()) return false;
  // Below the owner: the path the references of its own tree keep.
  if (owner && RelativePathInto(owner->gameObject(), target, out)) return true;
  // Else from the target's root: "/Root/A/B".
  std::size_t length = 0;
  for (const Transform* t = target->transform(); t; t = t->parent()) length += 1 + t->gameObject()->name().size();
  out.assign(length, '/');
  for (const Transform* t = target->transform(); t; t = t->parent()) {
    const std::string& name = t->gameObject()->name();
    length -= name.size();
    out.replace(length, name.size(), name);
    --length;  // the '/' before it
  }
  return true;
}

std::optional<std::string> ScenePathOf(const Component* owner, const GameObject* target) {
  std::string out;
  if (!ScenePathInto(owner, target, out)) return std::nullopt;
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

void ResolveFinished() {
  std::vector<Waiting>& pending = Pending();
  if (pending.empty()) return;
  // The entries whose owner's build has ended leave the list first (a
  // setter may start another build); those of builds still under way stay.
  std::vector<Waiting> now;
  std::size_t keep = 0;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    Waiting& w = pending[i];
    if (!w.owner) continue;  // its owner is gone
    const GameObject* go = w.owner->gameObject();
    if (go && EngineAccess::Building(go)) {
      if (keep != i) pending[keep] = std::move(w);
      ++keep;
    } else {
      now.push_back(std::move(w));
    }
  }
  pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(keep), pending.end());
  if (now.empty()) return;
  // A setter may start a build of its own, whose pass makes its own index.
  RootIndex index;
  RootIndex* outer = g_Roots;
  g_Roots = &index;
  for (Waiting& w : now)
    if (w.owner) w.resolve();
  g_Roots = outer;
}

}  // namespace engine::detail
