#pragma once
// The island screen's part of the off-screen pointers: a pool of pointer
// objects that the scripts take and give back, and the report that the
// screen's cell scroll view moved. The pool ("_") starts with two pointers
// under the pointer parent and grows as more are taken; it never shrinks.
// The placement of a pointer is the island scene controller's
// (IsleOfConquestSceneControl::SetPointerRot).
#include <functional>
#include <memory>

#include "core/pools/game_object_pool.h"
#include "engine/objects/component.h"
#include "engine/ui/event.h"
#include "engine/ui/canvas.h"

namespace engine {
class GameObject;
class ScrollRect;
}  // namespace engine

namespace scenes {

class UIIsleCtrl : public engine::Behaviour {
 public:
  static constexpr const char* kPoolName = "_";
  static constexpr int kInitialPointers = 2;

  // ---- set by the screen -------------------------------------------------------
  engine::UiRef<engine::Transform> _pointerParent;
  engine::UiRef<engine::Transform> _pointerPrefab;  // its first child is the arrow
  engine::UiRef<engine::ScrollRect> _cellScroll;

  // ---- script-facing -----------------------------------------------------------
  std::function<void()> CellScrolledAction;  // each move of the cell scroll view
  // An active pointer from the pool (a new one when none is free); none
  // when no pointer can be made.
  engine::GameObject* GetPointer();
  // Back to the pool, inactive, under the pointer parent; an object that is
  // no pointer of this screen is refused (logged) and left as it is.
  void ReleasePointer(engine::GameObject* pointer);

  core::GameObjectPool* PointerPool() const { return _pointerPool.get(); }

  void Awake() override;
  void OnDestroy() override;

 private:
  static void ResetPointerScale(engine::GameObject* pointer);
  void OnCellScrolled(engine::Vector2 position);

  std::unique_ptr<core::GameObjectPool> _pointerPool;
  engine::Ref<engine::ScrollRect> m_SubscribedScroll;
  engine::ListenerId m_ScrollListener = 0;
};

}  // namespace scenes
