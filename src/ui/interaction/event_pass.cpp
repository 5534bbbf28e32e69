#include "ui/interaction/event_pass.h"

#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/ui/graphics.h"
#include "script/delay_lua_fun.h"
#include "ui/interaction/click_hand_card.h"

namespace ui {

void EventPass::RaycastAll(const engine::Vector2& screen, std::vector<engine::GameObject*>& out) {
  out = engine::Input::RaycastAllUI(screen);
  for (const engine::PhysicsRaycaster* r : engine::PhysicsRaycaster::ByDrawingOrder())
    if (engine::GameObject* g = r->Raycast(screen)) out.push_back(g);
}

namespace {
bool TakesRaycasts(engine::GameObject* go) {
  for (engine::Graphic* g : go->GetComponents<engine::Graphic>())
    if (g->raycastTarget) return true;
  return false;
}

// Whether the click handler that a hit's hierarchy dispatch reaches is a
// pass-through, or a hand card, busy handing this very click on: such a hit
// is the layer of that pass-through or card (its object, or a child without
// a handler of its own), so the click goes on beneath it.
bool ReachesPassingLayer(engine::GameObject* hit) {
  engine::GameObject* handler = engine::ExecuteEvents::GetEventHandler<engine::IPointerClickHandler>(hit);
  if (!handler) return false;
  for (EventPass* p : handler->GetComponents<EventPass>())
    if (p->passing()) return true;
  for (ClickHandCard* c : handler->GetComponents<ClickHandCard>())
    if (c->passing()) return true;
  return false;
}
}  // namespace

void EventPass::OnPointerClick(engine::PointerEventData& e) {
  if (passing_) return;  // the click came back to us through what we handed it to
  passing_ = true;
  const engine::Ref<engine::GameObject> self(gameObject());
  RaycastAll(e.position, hits_);
  const std::vector<engine::Ref<engine::GameObject>> hits(hits_.begin(), hits_.end());
  for (const engine::Ref<engine::GameObject>& ref : hits) {
    engine::GameObject* hit = ref.get();
    if (!hit || hit == self.get() || ReachesPassingLayer(hit)) continue;
    // The throttle window is cleared only when a handler of this very click
    // opened it (on our own object or a hit before, in this frame): a quick
    // second tap still finds the window that the first tap's handler opened.
    if (script::DelayLuaFun::IsInCountDown() && script::DelayLuaFun::LastInvokeTime() == script::DelayLuaFun::Now())
      script::DelayLuaFun::ClearTime();
    IsPassedEvent = true;
    engine::ExecuteEvents::ExecuteHierarchy<engine::IPointerClickHandler>(
        hit, [&e](engine::IPointerClickHandler& h) { h.OnPointerClick(e); });
    IsPassedEvent = false;
    if (!ref || TakesRaycasts(ref.get())) break;
  }
  // We may have been destroyed by a handler beneath.
  if (self) passing_ = false;
}

}  // namespace ui
