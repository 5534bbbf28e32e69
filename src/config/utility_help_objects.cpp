// The operations of UtilityHelp that walk scene objects.
#include "config/utility_help.h"

#include "engine/core/debug.h"

namespace config {

engine::Transform* UtilityHelp::FindInChildren(engine::Transform* node, std::string_view name) {
  if (!node) return nullptr;
  for (int i = 0; i < node->childCount(); ++i) {
    engine::Transform* child = node->GetChild(i);
    if (!child) continue;
    if (child->gameObject()->name() == name) return child;
    if (engine::Transform* found = FindInChildren(child, name)) return found;
  }
  return nullptr;
}

engine::GameObject* UtilityHelp::FindObjectInChildren(engine::Transform* node, std::string_view name) {
  engine::Transform* t = FindInChildren(node, name);
  return t ? t->gameObject() : nullptr;
}

void UtilityHelp::ForeachChildDo(engine::GameObject* go, const EventHandler& handler) {
  if (!go) {
    engine::Debug::LogError("ForeachChildDo");
    return;
  }
  if (handler) handler(go);
  engine::Transform* t = go->transform();
  for (int i = 0; i < t->childCount(); ++i)
    if (engine::Transform* child = t->GetChild(i)) ForeachChildDo(child->gameObject(), handler);
}

void UtilityHelp::SetChildrenActive(engine::GameObject* go, bool active) {
  if (!go) {
    engine::Debug::LogError("SetChildrenActive");
    return;
  }
  go->SetActive(active);
  engine::Transform* t = go->transform();
  for (int i = 0; i < t->childCount(); ++i)
    if (engine::Transform* child = t->GetChild(i)) SetChildrenActive(child->gameObject(), active);
}

engine::Routine PostRoutine::Run(std::shared_ptr<PostRoutine> post) {
  while (post->MoveNext()) co_await engine::NextFrame{};
}

}  // namespace config
