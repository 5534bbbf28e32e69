#pragma once
// A hand card that can be pulled out of its hand, list or grid: a drag that
// starts on the card becomes a card drag once it qualifies along the axes
// the card allows; then a dragging icon (a copy of the card, or the card
// itself with isSelf) follows the pointer and the scripts hear of the
// drag's start, each move and its end with the card's two integers. Inside
// a scroll view (hasScroll) the gesture scrolls the list until it
// qualifies; a card hidden or destroyed while it scrolls ends the scroll
// view's drag. Drop targets (DropHandCard) read the card while its icon is
// out. A card is dragged by one finger at a time: a second finger laid on
// it while its drag is under way drags nothing, and its lift is neither a
// drop nor the drag's end. Main thread only.
#include <cstdint>
#include <functional>

#include "engine/input/pointer.h"
#include "engine/math/math.h"
#include "engine/objects/component.h"

namespace engine {
class ScrollRect;
}

namespace ui {

class DragHandCard : public engine::Behaviour,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler,
                     public engine::IPointerDownHandler,
                     public engine::IPointerUpHandler {
 public:
  engine::Ref<engine::GameObject> m_DraggingIcon;
  bool hasScroll = false;
  bool isDragX = true;
  bool isDragY = true;
  float minDragOffset = 1.0f;        // screen pixels along an allowed axis
  float maxConstraintOffset = 2.0f;  // screen pixels across it
  bool isSelf = false;
  float timeDelay = 0.5f;  // kept for the scripts
  std::int32_t DragParam = 0;
  std::int32_t DropParam = 0;
  // (DragParam, DropParam, icon), once per card drag, after the icon is made.
  std::function<void(std::int32_t, std::int32_t, engine::GameObject*)> DragBeginFun;
  // (DragParam, DropParam) at the end of a card drag, before the icon goes.
  std::function<void(std::int32_t, std::int32_t)> DragEndFun;
  // (DragParam, DropParam) on every move of a card drag.
  std::function<void(std::int32_t, std::int32_t)> OnDragStay;

  // Where a new icon is put (the card's own transform when unset).
  void SetParent(engine::Transform* parent) { iconParent_ = engine::Ref<engine::Transform>(parent); }

  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;
  void OnPointerDown(engine::PointerEventData&) override {}
  void OnPointerUp(engine::PointerEventData&) override {}
  void OnDisable() override;
  void OnDestroy() override;

  // A drop target hands this card's drop to its script between these two.
  // A card that the drop hides (or whose hand it hides) still ends its drag
  // right after the drop, end callback and all: the lift's end of the drag
  // reaches no inactive card.
  void DropBegins() { dropping_ = true; }
  void DropEnded(engine::PointerEventData& e);

  // Whether the movement from the drag's start to `at` makes a card drag.
  bool AxisTest(const engine::Vector2& at) const;
  bool isCardDrag() const { return isCardDrag_; }
  // Whether the event is of a pointer other than the one the drag under
  // way began with.
  bool OtherFinger(const engine::PointerEventData& e) const { return dragging_ && e.pointerId != dragPointer_; }
  bool isIconDragging() const { return isIconDragging_; }

 private:
  // The icon out for a drag goes, with the hit-blocking group of a card that
  // drags itself (destroyed at once, or at the frame's end with `deferGroup`).
  void PutIconAway(bool deferGroup);
  void MakeIcon(engine::PointerEventData& e);
  void MoveIconTo(engine::PointerEventData& e);
  // The scroll view three levels up (card, content, viewport, scroll view).
  engine::ScrollRect* ScrollView();
  // The scroll view this gesture began in, else ScrollView().
  engine::ScrollRect* GestureScrollView();

  engine::Vector2 dragStartPos_{0.0f};
  bool isCardDrag_ = false;
  bool isIconDragging_ = false;
  bool dragging_ = false;  // a drag began and has not ended
  bool dropping_ = false;  // a drop target's script hears this card's drop
  bool endOwed_ = false;   // hidden by that drop: its end comes after it
  int dragPointer_ = 0;    // the pointer of that drag
  engine::Ref<engine::Transform> iconParent_;
  engine::Ref<engine::ScrollRect> scrollView_;
  // The scroll view handed this drag's beginning, until the drag ends.
  engine::Ref<engine::ScrollRect> scrollDrag_;
  // The hit-blocking switch added to a card that drags itself, taken off
  // again when its drag ends so that the card can be touched again.
  engine::Ref<engine::Component> selfGroup_;
};

}  // namespace ui
