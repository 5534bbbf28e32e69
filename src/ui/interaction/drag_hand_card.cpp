#include "ui/interaction/drag_hand_card.h"

#include <cmath>

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectables.h"

namespace ui {

bool DragHandCard::AxisTest(const engine::Vector2& at) const {
  const float dx = std::abs(at.x - dragStartPos_.x);
  const float dy = std::abs(at.y - dragStartPos_.y);
  if (isDragX && isDragY) return true;
  if (isDragX) return dy < maxConstraintOffset && dx >= minDragOffset;
  if (isDragY) return dx < maxConstraintOffset && dy >= minDragOffset;
  return 0.0f >= minDragOffset;
}

engine::ScrollRect* DragHandCard::ScrollView() {
  // The list the card sits in now: a card its script moved to another list,
  // or out of every list, scrolls the list it left no more. The component
  // is looked up again only when the card has moved.
  engine::Transform* t = transform();
  for (int i = 0; i < 3 && t; ++i) t = t->parent();
  engine::ScrollRect* s = scrollView_.get();
  if (s && t && s->gameObject() == t->gameObject()) return s;
  s = t ? t->gameObject()->GetComponent<engine::ScrollRect>() : nullptr;
  scrollView_ = engine::Ref<engine::ScrollRect>(s);
  return s;
}

engine::ScrollRect* DragHandCard::GestureScrollView() {
  // The list that took this gesture's beginning takes the rest of it, also
  // when the card moves meanwhile: left without its end, it would stay in
  // its drag for good.
  if (engine::ScrollRect* s = scrollDrag_.get()) return s;
  return ScrollView();
}

void DragHandCard::OnBeginDrag(engine::PointerEventData& e) {
  // A second finger on the card while one drags it begins nothing: taken
  // for the same drag, it would carry the icon off, and its lift would drop
  // the card and end the drag while the first finger still held it.
  if (OtherFinger(e)) return;
  dragging_ = true;
  dragPointer_ = e.pointerId;
  dragStartPos_ = e.position;
  if (hasScroll)
    if (engine::ScrollRect* s = ScrollView()) {
      s->OnBeginDrag(e);
      scrollDrag_ = engine::Ref<engine::ScrollRect>(s);
    }
}

void DragHandCard::OnDrag(engine::PointerEventData& e) {
  if (OtherFinger(e)) return;
  if (!isCardDrag_) {
    isCardDrag_ = AxisTest(e.position);
    if (!isCardDrag_) {
      if (hasScroll)
        if (engine::ScrollRect* s = GestureScrollView()) s->OnDrag(e);
      return;
    }
  }
  const engine::Ref<DragHandCard> self(this);
  if (!m_DraggingIcon) MakeIcon(e);
  // A begin callback that destroyed the card, or hid it (which ended the
  // drag), leaves nothing to drag.
  if (!self || !isCardDrag_) return;
  MoveIconTo(e);
  isIconDragging_ = true;
  if (OnDragStay) {
    const auto fn = OnDragStay;
    fn(DragParam, DropParam);
  }
}

void DragHandCard::MakeIcon(engine::PointerEventData& e) {
  engine::GameObject* icon = nullptr;
  if (isSelf) {
    icon = gameObject();
  } else {
    icon = engine::Object::Instantiate(gameObject());
  }
  m_DraggingIcon = engine::Ref<engine::GameObject>(icon);
  engine::Transform* parent = iconParent_.get();
  // A card dragging itself without a parent of its own stays where it is:
  // it cannot be put under itself.
  if (!parent && !isSelf) parent = transform();
  if (parent) {
    icon->transform()->SetParent(parent, false);
    icon->transform()->SetAsLastSibling();
  }
  // A card taken up again in the same drag (its script let go of it) keeps
  // the one switch it has: a second would stay behind when the drag ends,
  // and the card would take no finger again.
  auto* group = icon == gameObject() ? dynamic_cast<engine::CanvasGroup*>(selfGroup_.get()) : nullptr;
  if (!group) group = icon->AddComponent<engine::CanvasGroup>();
  group->blocksRaycasts = false;
  if (icon == gameObject()) selfGroup_ = engine::Ref<engine::Component>(group);
  MoveIconTo(e);
  if (isSelf && hasScroll) hasScroll = false;
  if (DragBeginFun) {
    const auto fn = DragBeginFun;
    fn(DragParam, DropParam, icon);
  }
}

void DragHandCard::MoveIconTo(engine::PointerEventData& e) {
  engine::GameObject* icon = m_DraggingIcon.get();
  engine::RectTransform* rt = icon ? icon->rectTransform() : nullptr;
  if (!rt) return;
  rt->SetAnchorMin(engine::Vector2(0.5f));
  rt->SetAnchorMax(engine::Vector2(0.5f));
  rt->SetPivot(engine::Vector2(0.5f));
  engine::Vector3 world;
  if (engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(rt, e.position, nullptr, world))
    rt->SetPosition(world);
}

void DragHandCard::OnEndDrag(engine::PointerEventData& e) {
  if (OtherFinger(e)) return;
  dragging_ = false;
  const engine::Ref<DragHandCard> self(this);
  if (isIconDragging_) {
    if (DragEndFun) {
      const auto fn = DragEndFun;
      fn(DragParam, DropParam);
      if (!self) return;
    }
    // Unless the end callback took the copy (cleared m_DraggingIcon).
    PutIconAway(/*deferGroup=*/false);
  } else if (hasScroll) {
    if (engine::ScrollRect* s = GestureScrollView()) s->OnEndDrag(e);
  }
  dragStartPos_ = engine::Vector2(0.0f);
  scrollDrag_.reset();
  if (isSelf && !hasScroll) hasScroll = true;
  isCardDrag_ = false;
}

void DragHandCard::PutIconAway(bool deferGroup) {
  // The card dragging itself is not thrown away with its drag; a copy is.
  engine::GameObject* icon = m_DraggingIcon.get();
  if (icon && icon != gameObject()) engine::Object::Destroy(icon);
  if (icon == gameObject()) m_DraggingIcon.reset();
  if (engine::Component* group = selfGroup_.get()) {
    if (deferGroup) engine::Object::Destroy(group);
    else engine::Object::DestroyImmediate(group);
  }
  selfGroup_.reset();
  isIconDragging_ = false;
}

void DragHandCard::DropEnded(engine::PointerEventData& e) {
  dropping_ = false;
  if (!endOwed_) return;
  endOwed_ = false;
  // Shown again by the drop's script, the card hears the lift's end itself.
  if (isActiveAndEnabled()) return;
  OnEndDrag(e);
}

void DragHandCard::OnDisable() {
  // Hidden by the drop of its own card drag: the drag ends once the drop's
  // script is done, as the lift would have ended it.
  if (dropping_ && isIconDragging_) {
    endOwed_ = true;
    return;
  }
  // A card hidden mid-drag (its hand closed under the finger) gets no end of
  // its drag either: the finger's up reaches no inactive card. The drag ends
  // here, without the end callback, as it does for a destroyed card, so that
  // no icon stays out following nothing and the card shown again drags anew.
  // A drag still deciding, handed to the scroll view, ends there as the
  // finger's up would have ended it: kept, the list stays in its drag,
  // pulled past its bound for good.
  dragging_ = false;
  engine::ScrollRect* scroll = scrollDrag_.get();
  scrollDrag_.reset();
  if (scroll && hasScroll && !isIconDragging_) {
    engine::PointerEventData end;
    end.position = dragStartPos_;
    scroll->OnEndDrag(end);
  }
  if (!isCardDrag_ && !isIconDragging_) {
    dragStartPos_ = engine::Vector2(0.0f);
    return;
  }
  // Deferred: the card may be on its way out with all its components.
  PutIconAway(/*deferGroup=*/true);
  isCardDrag_ = false;
  dragStartPos_ = engine::Vector2(0.0f);
  if (isSelf && !hasScroll) hasScroll = true;
}

void DragHandCard::OnDestroy() {
  // A card destroyed mid-drag (its hand remade under the finger) gets no
  // end of its drag either, also when it goes during a drop.
  dropping_ = false;
  endOwed_ = false;
  OnDisable();
}

}  // namespace ui
