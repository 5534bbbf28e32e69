#include "ui/interaction/event_pass.h"

#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/ui/graphics.h"
#include "script/delay_lua_fun.h"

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
}  // namespace

void EventPass::OnPointerClick(engine::PointerEventData& e) {
  if (passing_) return;  // the click came back to us through what we handed it to
  passing_ = true;
  const engine::Ref<engine::GameObject> self(gameObject());
  RaycastAll(e.position, hits_);
  const std::vector<engine::Ref<engine::GameObject>> hits(hits_.begin(), hits_.end());
  for (const engine::Ref<engine::GameObject>& ref : hits) {
    engine::GameObject* hit = ref.get();
    if (!hit || hit == self.get()) continue;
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
