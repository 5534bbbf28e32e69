#include "ui/root/overlays/float_delay_ctrl.h"

#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "script/util.h"

namespace ui {

void FloatDelayCtrl::StartTimeCounter(float delaySeconds, bool hideLabel) {
  StartRoutine(TimeDelay(delaySeconds, hideLabel));
}

engine::Routine FloatDelayCtrl::TimeDelay(float delaySeconds, bool hideLabel) {
  co_await engine::WaitForSeconds{delaySeconds};
  engine::Ref<FloatDelayCtrl> self(this);
  script::Util::CallMethod("EventManager", "OnGlobalEvent",
                           {lua::Value("OnWaittingPanelVisible"), lua::Value(true)});
  if (!self) co_return;  // the script destroyed the panel while it was told
  // A script that hid the overlay while it was told made the panel inactive;
  // a reveal owned by an inactive panel ends, as it would have a frame later,
  // instead of bringing back a touch blocker that no wait holds.
  if (!gameObject()->activeInHierarchy()) co_return;
  engine::Transform* bg = transform()->Find("Image_BG");
  engine::Transform* button = transform()->Find("Button_Recover");
  engine::Transform* text = bg ? bg->Find("Image/Text") : nullptr;
  if (!bg || !button || !text) {
    engine::Debug::LogError("FloatDelayCtrl: panel \"" + name() + "\" lacks " +
                            (!bg ? "Image_BG" : !button ? "Button_Recover" : "Image_BG/Image/Text") +
                            "; nothing is shown");
    co_return;
  }
  gameObject()->SetActive(true);
  bg->gameObject()->SetActive(true);
  button->gameObject()->SetActive(true);
  text->gameObject()->SetActive(!hideLabel);
}

}  // namespace ui
