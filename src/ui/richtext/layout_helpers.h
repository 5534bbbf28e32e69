#pragma once
// Small components of screen templates: the grid view that sizes its grid's
// cells to fill its rect, the pointer trigger that turns a click into an
// event, and the raycast blocker, a graphic that draws nothing and keeps
// touches in its rect from what lies behind. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/input/pointer.h"
#include "engine/math/math.h"
#include "engine/objects/component.h"
#include "engine/ui/event.h"
#include "engine/ui/graphics.h"

namespace ui {

// Before its first frame, gives the grid layout on its object cells that
// make `col` columns and `row` rows fill the rect, after the grid's padding
// and the spacing between cells. Zero or negative counts are refused: the
// cells keep their size.
class AutoLayoutGridView : public engine::Behaviour {
 public:
  std::int32_t col = 0;
  std::int32_t row = 0;

  // The cell size for a rect, padding (left + right, top + bottom) and spacing.
  static std::optional<engine::Vector2> CellSize(const engine::Vector2& rect, const engine::Vector2& padding,
                                                 const engine::Vector2& spacing, std::int32_t col, std::int32_t row);
  void Start() override;
};

// A marker that screen templates carry: no fields and nothing to do.
class BackPackItemSaleSelect : public engine::Behaviour {};

// Raises OnClick once per click on its object. Scripts read OnClick, add
// listeners through it or replace it whole (none: a click does nothing).
class PointerTrigger : public engine::Behaviour, public engine::IPointerClickHandler {
 public:
  std::shared_ptr<engine::Event<>> OnClick = std::make_shared<engine::Event<>>();
  // A click raises OnClick, unless the object (or one above it) goes at the
  // frame's end: its click closed its panel, say, and a second tap of the
  // frame still hits it.
  void OnPointerClick(engine::PointerEventData&) override {
    if (!gameObject()->goingAway()) Raise();
  }
  // Raises OnClick as a click does (a script's own OnPointerClick).
  void Raise() {
    if (const std::shared_ptr<engine::Event<>> ev = OnClick) ev->Invoke();
  }
  void CopyFrom(const engine::Component& other) override;
};

// A graphic with an empty mesh: invisible whatever its colour or material,
// still a hit target while raycastTarget is on.
class NoDrawBlock : public engine::Graphic {
 public:
  // Empties the mesh: no vertex, no triangle.
  void OnPopulateMesh(engine::VertexHelper& vh) override { vh.Clear(); }
};

}  // namespace ui
