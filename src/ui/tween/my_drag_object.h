#pragma once
// Lets the player drag a UI object: while a drag lasts the object follows
// the pointer (its movement in screen pixels divided by the UI root's screen
// scale factors) and records where it is in `currPos`; script callbacks run
// at the drag's begin, at the pointer's release and at its end, after which
// the object goes back where the drag began. Scripts fill in every callback
// and its arguments.
#include "engine/input/pointer.h"
#include "engine/math/math.h"
#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "lua/ref.h"

namespace ui {

class MyDragObject : public engine::Behaviour,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler,
                     public engine::IPointerUpHandler {
 public:
  engine::Vector3 currPos{0.0f};
  float DropGoBackTime = 0.5f;  // for scripts; the handlers never read it
  lua::LuaFunction StartDragFunc;
  lua::LuaRef StartFuncParam1;
  lua::LuaFunction DestroyFunc;
  lua::LuaRef DestroyFuncParam1, DestroyFuncParam2;
  lua::LuaFunction DistanceFunc;
  lua::LuaRef DistanceFuncParam1, DistanceFuncParam2;
  lua::LuaFunction MouseUpFunc;
  lua::LuaRef MouseUpParam;
  bool isTrigger = false;  // one latch for MouseUpFunc and DestroyFunc
  lua::LuaFunction DragUpFunc;

  const engine::Vector3& startPos() const { return startPos_; }

  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;
  void OnEnable() override { isTrigger = false; }
  // An object disabled or hidden mid-drag gets no end of the drag (the
  // finger's up reaches no inactive object): it goes back where the drag
  // began, as at the end, without the end callbacks.
  void OnDisable() override;

 private:
  engine::Transform* Cached();
  // A pointer other than the one the drag under way began with.
  bool OtherFinger(const engine::PointerEventData& e) const;
  engine::Ref<engine::Transform> cached_;
  engine::Vector3 startPos_{0.0f};
  bool dragging_ = false;  // between a begin and an end of a drag
  int dragPointer_ = 0;     // the pointer of the drag under way
};

}  // namespace ui
