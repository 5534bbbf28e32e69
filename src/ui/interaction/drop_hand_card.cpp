#include "ui/interaction/drop_hand_card.h"

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "ui/interaction/drag_hand_card.h"

namespace ui {

engine::GameObject* DropHandCard::highlight() const {
  engine::Transform* t = receivingObject.get(this);
  return t ? t->gameObject() : nullptr;
}

void DropHandCard::set_highlight(engine::GameObject* go) { receivingObject.set(go ? go->transform() : nullptr); }

void DropHandCard::ShowHighlight(bool on) {
  if (engine::GameObject* h = highlight()) h->SetActive(on);
}

DragHandCard* DropHandCard::DraggedCard(const engine::PointerEventData& e) {
  engine::GameObject* drag = e.pointerDrag();
  DragHandCard* card = drag ? drag->GetComponent<DragHandCard>() : nullptr;
  // A second finger on a card that another finger drags carries no card.
  return card && card->m_DraggingIcon && !card->OtherFinger(e) ? card : nullptr;
}

void DropHandCard::OnEnable() { ShowHighlight(false); }

void DropHandCard::OnPointerEnter(engine::PointerEventData& e) {
  DragHandCard* card = DraggedCard(e);
  if (!card) return;
  ShowHighlight(true);
  if (OnPointerEnterFun) {
    const Callback fn = OnPointerEnterFun;
    fn(card->DragParam, card->DropParam);
  }
}

void DropHandCard::OnPointerExit(engine::PointerEventData& e) {
  ShowHighlight(false);
  if (!OnPointerExitFun) return;
  if (DragHandCard* card = DraggedCard(e)) {
    const Callback fn = OnPointerExitFun;
    fn(card->DragParam, card->DropParam);
  }
}

void DropHandCard::OnDrop(engine::PointerEventData& e) {
  ShowHighlight(false);
  if (!GetDropFun) return;
  // A slot or a card going at the frame's end (an earlier drop of the same
  // frame used the slot up, or ended the battle with the hand) takes no
  // drop: played now, the card would count after the battle's end or on a
  // slot already used. The card's drag still ends with the lift.
  if (gameObject()->goingAway()) return;
  DragHandCard* card = DraggedCard(e);
  if (card && card->gameObject()->goingAway()) return;
  if (card) {
    const engine::Ref<DragHandCard> held(card);
    const Callback fn = GetDropFun;
    card->DropBegins();
    fn(card->DragParam, card->DropParam);
    if (held) card->DropEnded(e);
  }
}

}  // namespace ui
