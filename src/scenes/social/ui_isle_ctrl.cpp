#include "scenes/social/ui_isle_ctrl.h"

#include <algorithm>

#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/selectables.h"

namespace scenes {

void UIIsleCtrl::ResetPointerScale(engine::GameObject* pointer) {
  if (pointer) pointer->transform()->SetLocalScale(engine::vec::one);
}

void UIIsleCtrl::Awake() {
  engine::Transform* prefab = _pointerPrefab.get(this);
  engine::Transform* parent = _pointerParent.get(this);
  if (!prefab) engine::Debug::LogError("UIIsleCtrl: no pointer template on " + gameObject()->name());
  _pointerPool = std::make_unique<core::GameObjectPool>(kPoolName, prefab ? prefab->gameObject() : nullptr,
                                                        kInitialPointers, &ResetPointerScale, false,
                                                        parent ? parent->gameObject() : nullptr, false);
  if (engine::ScrollRect* scroll = _cellScroll.get(this)) {
    m_SubscribedScroll = scroll;
    m_ScrollListener = scroll->onValueChanged.AddListener([this](engine::Vector2 p) { OnCellScrolled(p); });
  }
}

void UIIsleCtrl::OnDestroy() {
  // The scroll view may outlive the screen's behaviour: it must not call a gone one.
  if (engine::ScrollRect* scroll = m_SubscribedScroll.get()) scroll->onValueChanged.RemoveListener(m_ScrollListener);
}

void UIIsleCtrl::OnCellScrolled(engine::Vector2) {
  if (CellScrolledAction) CellScrolledAction();
}

engine::GameObject* UIIsleCtrl::GetPointer() {
  if (!_pointerPool) return nullptr;
  return _pointerPool->Spawn(engine::vec::zero, engine::kIdentity);
}

void UIIsleCtrl::ReleasePointer(engine::GameObject* pointer) {
  if (!_pointerPool || !pointer) return;
  // Only a pointer this screen made goes back: anything else (a scene
  // object, another screen's pointer) would be hidden, moved under the
  // pointers and handed out as one.
  const auto& made = _pointerPool->GetAllObjects();
  if (std::none_of(made.begin(), made.end(), [pointer](const auto& p) { return p.get() == pointer; })) {
    engine::Debug::LogError("UIIsleCtrl.ReleasePointer: " + pointer->name() + " is no pointer of " +
                            gameObject()->name() + "; it is left as it is");
    return;
  }
  _pointerPool->UnSpawn(pointer);
}

}  // namespace scenes
