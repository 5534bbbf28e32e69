/*
 * Computes the height a pay panel needs and enlarges its rectangle when the starting height is too
 * small. Start records that height and measures once; PurchaseControl calls ResizeToContent again
 * after adding its buttons, because the first measure could not count them.
 */
#include "sdk/store/pay_panel_layout.h"

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"

namespace sdk {

void PayPanelLayout::Register() {
  static engine::OncePerWorld once;
  once([] {
    engine::ComponentRegistry::Register<PayPanelLayout, engine::ConvertingFields>(
        "PayPanelLayout", [](auto& f, auto& c) {
          f("m_itemRectTran", engine::RefPathList(c.m_itemRectTran));
          f("m_gridLayoutGroup", engine::RefPath(c.m_gridLayoutGroup));
          f("m_rectOffsetLeft", c.m_rectOffset.left);
          f("m_rectOffsetRight", c.m_rectOffset.right);
          f("m_rectOffsetTop", c.m_rectOffset.top);
          f("m_rectOffsetBottom", c.m_rectOffset.bottom);
          // The offsets as one value, as the layout's own field holds them.
          f("m_rectOffset", engine::Nested(c.m_rectOffset, [](auto& g, auto& r) {
              g("left", r.left);
              g("right", r.right);
              g("top", r.top);
              g("bottom", r.bottom);
            }));
        });
  });
}

engine::RectTransform* PayPanelLayout::SelfRectTran() {
  if (!m_selfRectTran) m_selfRectTran = engine::Ref<engine::RectTransform>(GetComponent<engine::RectTransform>());
  return m_selfRectTran.get();
}

void PayPanelLayout::Start() {
  // Must come before the first resize: later measures compare with this size, and a height read
  // after growth would become the new floor.
  if (engine::RectTransform* self = SelfRectTran()) m_originSize = self->rect().size();
  ResizeToContent();
}

bool PayPanelLayout::ResizeToContent() {
  engine::RectTransform* self = SelfRectTran();
  engine::GridLayoutGroup* grid = m_gridLayoutGroup.get(this);
  if (!self || !grid) {
    engine::Debug::LogWarning("[PayPanelLayout] no grid or no rectangle: the panel keeps its size");
    return false;
  }
  Measure m;
  for (const auto& item : m_itemRectTran) {
    // Items that do not resolve add neither height nor to the item count.
    if (engine::RectTransform* r = item.get(this)) {
      m.contentHeight += r->rect().height;
      ++m.items;
    }
  }
  m.buttons = grid->transform()->childCount();
  // At least one column, since the next line divides by this.
  m.columns = grid->constraintCount < 1 ? 1 : grid->constraintCount;
  // Rounds up: 7 buttons in 3 columns give 9 / 3 = 3 rows, 6 give 8 / 3 = 2, and none give 0.
  m.rows = (m.buttons + m.columns - 1) / m.columns;
  // Every row brings its spacing, the last one too: 3 rows of 80 with spacing 10 add 270, and a
  // bottom offset of 20 makes it 290 on top of the fixed items.
  m.contentHeight += (grid->cellSize.y + grid->spacing.y) * static_cast<float>(m.rows) +
                     static_cast<float>(m_rectOffset.bottom);
  m.originHeight = m_originSize.y;
  m.height = m.originHeight;
  if (m.originHeight < m.contentHeight) {
    self->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, m.contentHeight);
    m.height = m.contentHeight;
  }
  // Stored only on success, so a call that returns false leaves the previous measure readable.
  measure_ = m;
  return true;
}

}  // namespace sdk
