#pragma once
// An area that takes dragged hand cards (a slot, a pile, a board place).
// While a pointer drags a hand card whose icon is out (DragHandCard) over
// it, its highlight shows and the scripts hear of the hover's entry, its
// exit and the drop, each with the dragged card's two integers. Every exit
// and drop hides the highlight. The engine delivers the drop before the
// card's end of drag, so GetDropFun runs before the card's DragEndFun; a
// card that GetDropFun hides ends its drag right after it all the same.
// Main thread only.
#include <cstdint>
#include <functional>

#include "engine/input/pointer.h"
#include "engine/objects/component.h"
#include "engine/ui/canvas.h"

namespace ui {

class DragHandCard;

class DropHandCard : public engine::Behaviour,
                     public engine::IPointerEnterHandler,
                     public engine::IPointerExitHandler,
                     public engine::IDropHandler {
 public:
  using Callback = std::function<void(std::int32_t, std::int32_t)>;

  // The highlight, shown while a dragged card hovers (template reference).
  engine::UiRef<engine::Transform> receivingObject;
  Callback GetDropFun;
  std::int32_t DropParam = 0;
  Callback OnPointerEnterFun;
  std::int32_t OnPointerEnterParam1 = 0;
  std::int32_t OnPointerEnterParam2 = 0;
  Callback OnPointerExitFun;
  std::int32_t OnPointerExitParam1 = 0;
  std::int32_t OnPointerExitParam2 = 0;

  engine::GameObject* highlight() const;
  void set_highlight(engine::GameObject* go);

  void OnEnable() override;
  void OnPointerEnter(engine::PointerEventData& e) override;
  void OnPointerExit(engine::PointerEventData& e) override;
  void OnDrop(engine::PointerEventData& e) override;

  // The card that the event's pointer drags with its icon out, or null (also
  // for a second finger on a card that another finger drags).
  static DragHandCard* DraggedCard(const engine::PointerEventData& e);

 private:
  void ShowHighlight(bool on);
};

}  // namespace ui
