#pragma once
// The components of an effect's tree in a list kept between calls: the
// commands stop, show and hide their effects' particles and renderers on
// the frames of a skill, which then allocate nothing once the lists have
// grown.
#include <vector>

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"

namespace battle {

// Appends the T components of go and of its active children, depth first
// (the order of GameObject::GetComponentsInChildren).
template <class T>
void CollectActiveInChildren(const engine::GameObject& go, std::vector<T*>& out) {
  if (!go.activeInHierarchy()) return;
  go.GetComponents(out);
  const engine::Transform* t = go.transform();
  const int n = t ? t->childCount() : 0;
  for (int i = 0; i < n; ++i)
    if (const engine::Transform* c = t->GetChild(i); c && c->gameObject()) CollectActiveInChildren(*c->gameObject(), out);
}

// The same into one list per component type, kept by the main thread; valid
// until the next call for that type (callers do not nest them).
template <class T>
const std::vector<T*>& KeptComponentsInChildren(const engine::GameObject& go) {
  static std::vector<T*> list;
  list.clear();
  CollectActiveInChildren(go, list);
  return list;
}

}  // namespace battle
