#pragma once
// The click side of a hand card: a click on the card is passed on to the
// nearest object behind it (its submit handlers, then its click handlers),
// other hand cards beneath it passed over, then the script's click callback
// runs with the card's two integers, unless the card goes at the frame's
// end (with its object or one above it).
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

  // Hands the event to the handlers of kind H on the nearest object hit
  // behind the card (only that object, not its parents); false when nothing
  // behind the card took it. The card's own object must be among the hits.
  template <class H, class Fn>
  bool PassEvent(engine::PointerEventData& e, Fn&& fn);

  void OnEnable() override;
  void OnPointerClick(engine::PointerEventData& e) override;
  void OnPointerDown(engine::PointerEventData&) override {}
  void OnPointerUp(engine::PointerEventData&) override {}
  void OnPointerEnter(engine::PointerEventData& e) override;
  void OnPointerExit(engine::PointerEventData& e) override;
  // While the card hands a click on to what lies behind it: a pass-through
  // there that hands the click to every hit gives it no click back.
  bool passing() const { return passing_; }

 private:
  // The object hit right behind the card now, or null.
  engine::GameObject* NearestBehind(const engine::Vector2& screen);
  void ShowHighlight(bool on);
  std::vector<engine::GameObject*> hits_;
  bool passing_ = false;
};

template <class H, class Fn>
bool ClickHandCard::PassEvent(engine::PointerEventData& e, Fn&& fn) {
  engine::GameObject* behind = NearestBehind(e.position);
  return behind && engine::ExecuteEvents::Execute<H>(behind, fn);
}

}  // namespace ui
