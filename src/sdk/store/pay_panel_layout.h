#pragma once
// The layout of a pay panel: when it starts, the panel grows to hold its
// fixed items, the rows of its button grid and a bottom margin, never
// shrinking and keeping its width. The grid has a fixed column count; a
// partly filled last row counts as a row. The table of the measure (items,
// buttons, columns, rows, heights) is kept for a reader. Main thread.
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"

namespace sdk {

class PayPanelLayout : public engine::Behaviour {
 public:
  // ---- set in the screen's design ----
  std::vector<engine::UiRef<engine::RectTransform>> m_itemRectTran;
  engine::UiRef<engine::GridLayoutGroup> m_gridLayoutGroup;
  engine::RectOffset m_rectOffset;

  struct Measure {
    int items = 0;
    int buttons = 0;
    int columns = 0;
    int rows = 0;
    float contentHeight = 0.0f;
    float originHeight = 0.0f;
    float height = 0.0f;  // the panel's height after the measure
  };

  void Start() override;
  // Measures and grows the panel; false (and the panel unchanged) without
  // its grid or its own rectangle.
  bool ResizeToContent();
  const Measure& measure() const { return measure_; }
  engine::Vector2 originSize() const { return m_originSize; }

  static void Register();

 private:
  engine::RectTransform* SelfRectTran();
  engine::Vector2 m_originSize{0.0f, 0.0f};
  engine::Ref<engine::RectTransform> m_selfRectTran;
  Measure measure_;
};

}  // namespace sdk
