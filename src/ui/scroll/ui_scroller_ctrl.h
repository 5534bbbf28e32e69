#pragma once
// Up to four arrow buttons of a scroll view: a click moves the content by
// move_offset in 0.5 s with the content's local-position tween (linear, on
// unscaled time unless the tween says otherwise), within the range the
// view can scroll; an arrow hides while the matching scrollbar stands at
// the end it points to. Wires itself on its first frame.
#include "engine/objects/component.h"
#include "engine/ui/ui.h"

namespace ui {

class UI_ScrollerCtrl : public engine::Behaviour {
 public:
  engine::UiRef<engine::Button> button_L;
  engine::UiRef<engine::Button> button_R;
  engine::UiRef<engine::Button> button_U;
  engine::UiRef<engine::Button> button_D;
  engine::UiRef<engine::Transform> obj_Content;
  float move_offset = 200.0f;

  void Start() override;
  // 1 left, 2 right, 3 up, 4 down; anything else moves nothing.
  void MoveContent(int direction);
  void OnHorizontalScroll(float value);
  void OnVerticalScroll(float value);

 private:
  engine::Ref<engine::Scrollbar> scrollbar_H;
  engine::Ref<engine::Scrollbar> scrollbar_V;
};

}  // namespace ui
