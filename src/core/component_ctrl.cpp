/*
 * Picks the scene object for an attached component and keeps a process-wide table from names to
 * those objects. Attach calls Host first, then adds the component, then calls Remember, so an
 * object enters the table only once it carries its component. The table holds engine references,
 * which are tested before an object is destroyed because it may already have gone with its scene.
 */
#include "core/component_ctrl.h"

#include "engine/core/resets.h"
#include "engine/objects/transform.h"

namespace core {

namespace {
std::map<std::string, engine::Ref<engine::GameObject>, std::less<>>& Attached() {
  static std::map<std::string, engine::Ref<engine::GameObject>, std::less<>> m;
  return m;
}
}  // namespace

// With findByName, an existing object is returned where it stands and is not moved under the
// parent. Without it, a live parent itself becomes the host and the name serves only as the table
// key: Host("A", false, p, true) returns p, so DestoryObj("A") later destroys p.
engine::GameObject* MyComponentCtrl::Host(std::string_view name, bool findByName, engine::GameObject* parent,
                                          bool makeChild) {
  const bool hasParent = parent && parent->IsAlive();
  if (findByName) {
    if (engine::GameObject* found = engine::GameObject::Find(name)) return found;
    engine::GameObject* go = engine::GameObject::Create(std::string(name));
    if (hasParent && makeChild) go->transform()->SetParent(parent->transform());
    return go;
  }
  if (hasParent) return parent;
  return engine::GameObject::Create(std::string(name));
}

void MyComponentCtrl::Remember(std::string_view name, engine::GameObject* host, bool keepAcrossScenes) {
  if (keepAcrossScenes) engine::Object::DontDestroyOnLoad(host);
  auto& m = Attached();
  if (m.find(name) == m.end()) m.emplace(std::string(name), engine::Ref<engine::GameObject>(host));
}

void MyComponentCtrl::DestoryObj(std::string_view name) {
  auto& m = Attached();
  auto it = m.find(name);
  if (it == m.end()) return;
  if (it->second) engine::Object::Destroy(it->second.get());
  m.erase(it);
}

void MyComponentCtrl::DestoryAllObj() {
  auto& m = Attached();
  for (auto& [n, go] : m) {
    if (go) engine::Object::Destroy(go.get());
  }
  m.clear();
}

engine::GameObject* MyComponentCtrl::Registered(std::string_view name) {
  auto& m = Attached();
  auto it = m.find(name);
  return it == m.end() ? nullptr : it->second.get();
}

std::size_t MyComponentCtrl::Count() { return Attached().size(); }

namespace {
// Objects attached by name, before the rest of the core lets go of them.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "core::MyComponentCtrl", engine::reset_rank::kCore + 1, [] { MyComponentCtrl::DestoryAllObj(); }};
}  // namespace

}  // namespace core
