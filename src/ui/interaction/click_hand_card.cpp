#include "ui/interaction/click_hand_card.h"

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "ui/interaction/event_pass.h"

namespace ui {

engine::GameObject* ClickHandCard::highlight() const {
  engine::Transform* t = receivingObject.get(this);
  return t ? t->gameObject() : nullptr;
}

void ClickHandCard::set_highlight(engine::GameObject* go) { receivingObject.set(go ? go->transform() : nullptr); }

void ClickHandCard::ShowHighlight(bool on) {
  if (engine::GameObject* h = highlight()) h->SetActive(on);
}

namespace {
// Whether the hit is part of a hand card: the card itself, or a picture of
// it without a click handler of its own.
bool OfAHandCard(engine::GameObject* hit) {
  engine::GameObject* handler = engine::ExecuteEvents::GetEventHandler<engine::IPointerClickHandler>(hit);
  if (!handler) return false;
  for (ClickHandCard* c : handler->GetComponents<ClickHandCard>())
    if (c->isActiveAndEnabled()) return true;
  return false;
}
}  // namespace

// Only the nearest object behind the card takes the passed click: a click
// is one press on one thing, and objects further back (a board under a
// panel under the card) would otherwise all act on it. The cards beneath
// (a fanned hand) are passed over: the tap is on this card, not on the ones
// it covers, and what lies under the hand takes it.
engine::GameObject* ClickHandCard::NearestBehind(const engine::Vector2& screen) {
  EventPass::RaycastAll(screen, hits_);
  bool reached = false;
  for (engine::GameObject* hit : hits_) {
    if (hit == gameObject()) {
      reached = true;
      continue;
    }
    if (reached && !OfAHandCard(hit)) return hit;
  }
  return nullptr;
}

void ClickHandCard::OnEnable() { ShowHighlight(false); }

void ClickHandCard::OnPointerClick(engine::PointerEventData& e) {
  // The click came back to the card through what it handed it to (a
  // pass-through behind it hands a click to every hit, front first).
  if (passing_) return;
  const engine::Ref<ClickHandCard> self(this);
  passing_ = true;
  PassEvent<engine::ISubmitHandler>(e, [&e](engine::ISubmitHandler& h) { h.OnSubmit(e); });
  if (!self) return;
  PassEvent<engine::IPointerClickHandler>(e, [&e](engine::IPointerClickHandler& h) { h.OnPointerClick(e); });
  if (!self) return;
  passing_ = false;
  // A card going at the frame's end (its script played it, or its hand went
  // with the battle) is out of the hand: a second tap in the same frame
  // still reaches it, and would play it again. What lies beneath has had
  // the tap as before.
  if (gameObject()->goingAway()) return;
  if (OnPointerClickFun) {
    const Callback fn = OnPointerClickFun;
    fn(OnPointerClickParam1, OnPointerClickParam2);
  }
}

void ClickHandCard::OnPointerEnter(engine::PointerEventData&) {
  ShowHighlight(true);
  if (OnPointerEnterFun) {
    const Callback fn = OnPointerEnterFun;
    fn(OnPointerEnterParam1, OnPointerEnterParam2);
  }
}

void ClickHandCard::OnPointerExit(engine::PointerEventData&) {
  ShowHighlight(false);
  if (OnPointerExitFun) {
    const Callback fn = OnPointerExitFun;
    fn(OnPointerExitParam1, OnPointerExitParam2);
  }
}

}  // namespace ui
