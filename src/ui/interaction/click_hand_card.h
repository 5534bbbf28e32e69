#pragma once
// The click side of a hand card: a click on the card is passed on to every
// object behind it (their submit handlers, then their click handlers),
// then the script's click callback runs with the card's two integers.
// While the pointer is over the card its highlight shows. Presses and
// releases stop at the card (its handlers do nothing), so the card's
// parents do not take them. Main thread only.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/input/pointer.h"
#include "engine/objects/component.h"
#include "engine/ui/canvas.h"

namespace ui {

class ClickHandCard : public engine::Behaviour,
                      public engine::IPointerClickHandler,
                      public engine::IPointerDownHandler,
                      public engine::IPointerEnterHandler,
                      public engine::IPointerExitHandler,
                      public engine::IPointerUpHandler {
 public:
  using Callback = std::function<void(std::int32_t, std::int32_t)>;

  Callback OnPointerClickFun;
  std::int32_t OnPointerClickParam1 = 0;
  std::int32_t OnPointerClickParam2 = 0;
  engine::UiRef<engine::Transform> receivingObject;
  Callback OnPointerEnterFun;
  std::int32_t OnPointerEnterParam1 = 0;
  std::int32_t OnPointerEnterParam2 = 0;
  Callback OnPointerExitFun;
  std::int32_t OnPointerExitParam1 = 0;
  std::int32_t OnPointerExitParam2 = 0;

  engine::GameObject* highlight() const;
  void set_highlight(engine::GameObject* go);

  // Hands the event to the handlers of kind H on every object hit behind
  // the card, the nearest first (each object itself, not its parents); the
  // walk never stops early. False when nothing behind the card took it. The
  // card's own object must be among the hits.
  template <class H, class Fn>
  bool PassEvent(engine::PointerEventData& e, Fn&& fn);

  void OnEnable() override;
  void OnPointerClick(engine::PointerEventData& e) override;
  void OnPointerDown(engine::PointerEventData&) override {}
  void OnPointerUp(engine::PointerEventData&) override {}
  void OnPointerEnter(engine::PointerEventData& e) override;
  void OnPointerExit(engine::PointerEventData& e) override;

 private:
  // What the pointer hits behind the card now, front-most first.
  std::vector<engine::Ref<engine::GameObject>> Behind(const engine::Vector2& screen);
  void ShowHighlight(bool on);
  std::vector<engine::GameObject*> hits_;
};

template <class H, class Fn>
bool ClickHandCard::PassEvent(engine::PointerEventData& e, Fn&& fn) {
  bool taken = false;
  for (const engine::Ref<engine::GameObject>& go : Behind(e.position))
    if (go) taken = engine::ExecuteEvents::Execute<H>(go.get(), fn) || taken;
  return taken;
}

}  // namespace ui
