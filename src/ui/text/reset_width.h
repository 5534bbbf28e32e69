#pragma once
// Keeps a frame's rect as large as a text below it plus a margin, every
// frame: the text's rect size plus (m_Offset, m_High), or with m_IsMutil the
// first text's preferred width plus m_Offset by m_High (m_SetHeight: its rect
// size). A text on the frame's own object is not taken: a frame sized from
// itself would grow every frame.
#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/ui/graphics.h"

namespace ui {

class ResetWidth : public engine::Behaviour {
 public:
  float m_Offset = 0.0f;
  float m_High = 30.0f;
  bool m_SetHeight = false;
  bool m_IsMutil = false;

  void UpdateSize();
  void Start() override;
  void Update() override { UpdateSize(); }

 private:
  engine::Ref<engine::RectTransform> m_Rect;
  engine::Ref<engine::Text> m_Text;
  engine::Ref<engine::Text> m_FirstText;
};

}  // namespace ui
