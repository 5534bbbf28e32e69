// The scene-node half of the utility library.
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "script/panel_manager.h"
#include "script/util.h"

namespace script {

using engine::GameObject;
using engine::Transform;

GameObject* Util::Child(Transform* t, const std::string& name) {
  if (!t) return nullptr;
  Transform* c = t->Find(name);
  return c ? c->gameObject() : nullptr;
}
GameObject* Util::Child(GameObject* go, const std::string& name) {
  return go ? Child(go->transform(), name) : nullptr;
}

GameObject* Util::Peer(Transform* t, const std::string& name) {
  // A root node has no parent and so no peers. The search covers the parent's children, t among
  // them, so t's own name can give back t's own object.
  if (!t || !t->parent()) return nullptr;
  return Child(t->parent(), name);
}
GameObject* Util::Peer(GameObject* go, const std::string& name) { return go ? Peer(go->transform(), name) : nullptr; }

Transform* Util::FindInChildren(Transform* t, const std::string& name) {
  if (!t) return nullptr;
  for (int i = 0; i < t->childCount(); ++i) {
    // Depth first: a child is tested, then its whole subtree, then the next sibling. With children
    // A (holding an X) and X, the X under A wins. The start node itself is not tested.
    Transform* c = t->GetChild(i);
    if (c->gameObject()->name() == name) return c;
    if (Transform* deep = FindInChildren(c, name)) return deep;
  }
  return nullptr;
}

GameObject* Util::FindObjectInChildren(Transform* t, const std::string& name) {
  Transform* r = FindInChildren(t, name);
  return r ? r->gameObject() : nullptr;
}

GameObject* Util::GetOrCreateObjByPath(const std::string& path) {
  GameObject* current = nullptr;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    // For "A/B" the first round has slash = 1 and part "A", then start = 2; the second finds no
    // slash, takes the rest, "B", and ends the loop.
    const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!current) {
      // The first part has no parent to search under, so it is looked up by name alone; later
      // parts are sought under the node reached so far.
      current = GameObject::Find(part);
      if (!current) current = GameObject::Create(part);
    } else {
      GameObject* next = nullptr;
      if (Transform* c = current->transform()->Find(part)) next = c->gameObject();
      if (!next) {
        next = GameObject::Create(part);
        next->transform()->SetParent(current->transform(), false);
      }
      current = next;
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return current;
}

void Util::SetLayer(GameObject* go, int layer) {
  if (!go) return;
  go->SetLayer(layer);
  Transform* t = go->transform();
  for (int i = 0; i < t->childCount(); ++i) SetLayer(t->GetChild(i)->gameObject(), layer);
}

void Util::ClearChild(Transform* t) {
  if (!t) return;
  // Counting down keeps the indexes still to come valid, whether or not Destroy takes a child out
  // of the list at once.
  for (int i = t->childCount() - 1; i >= 0; --i) engine::Object::Destroy(t->GetChild(i)->gameObject());
}

std::string Util::GetGameObjectNodePath(GameObject* go) {
  if (!go) return {};
  std::string path = go->name();
  // Puts each ancestor in front: "C", then "B/C", then "A/B/C", the form that GetOrCreateObjByPath
  // takes apart.
  for (Transform* p = go->transform()->parent(); p; p = p->parent()) path = p->gameObject()->name() + "/" + path;
  return path;
}

engine::Camera* Util::GetUICamera() { return PanelManager::UICamera(); }

}  // namespace script
