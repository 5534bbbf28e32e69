/*
 * Fits a grid's cells to its rect once at start, and gives a copied click trigger an event object
 * of its own.
 */
#include "ui/richtext/layout_helpers.h"

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/ui/layout.h"

namespace ui {

std::optional<engine::Vector2> AutoLayoutGridView::CellSize(const engine::Vector2& rect, const engine::Vector2& padding,
                                                            const engine::Vector2& spacing, std::int32_t col,
                                                            std::int32_t row) {
  if (col < 1 || row < 1) return std::nullopt;
  const auto c = static_cast<float>(col), r = static_cast<float>(row);
  // c columns have c - 1 gaps: a width of 340 with padding 20, spacing 10 and 3 columns gives (340
  // - 20 - 20) / 3 = 100.
  return engine::Vector2((rect.x - padding.x - spacing.x * (c - 1.0f)) / c,
                         (rect.y - padding.y - spacing.y * (r - 1.0f)) / r);
}

void AutoLayoutGridView::Start() {
  auto* grid = gameObject()->GetComponent<engine::GridLayoutGroup>();
  const engine::RectTransform* rt = gameObject()->rectTransform();
  if (!grid || !rt) return;
  const engine::Rect r = rt->rect();
  const engine::Vector2 padding(static_cast<float>(grid->padding.horizontal()),
                                static_cast<float>(grid->padding.vertical()));
  if (auto cell = CellSize(r.size(), padding, grid->spacing, col, row)) grid->cellSize = *cell;
}

void PointerTrigger::CopyFrom(const engine::Component& other) {
  const auto& from = static_cast<const PointerTrigger&>(other).OnClick;
  // Copying the pointer would leave both triggers sharing one event, so the event itself is
  // copied; a null one stays null.
  OnClick = from ? std::make_shared<engine::Event<>>(*from) : nullptr;
}

}  // namespace ui
