#include "ui/root/overlays/ui_fade_in_out_update.h"

#include "engine/objects/gameobject.h"
#include "engine/core/time.h"
#include "script/panel_manager.h"
#include "ui/tween/ui_tween_color.h"

namespace ui {

namespace {
const engine::Color kClear{0.0f, 0.0f, 0.0f, 0.0f};
const engine::Color kBlack{0.0f, 0.0f, 0.0f, 1.0f};
}  // namespace

void UI_FadeInOut_Update::FadeIn(float duration, const lua::LuaFunction& luaFunc, std::function<void()> callback) {
  Fade(duration, kClear, kBlack, luaFunc, std::move(callback));
}

void UI_FadeInOut_Update::FadeOut(float duration, const lua::LuaFunction& luaFunc, std::function<void()> callback) {
  Fade(duration, kBlack, kClear, luaFunc, std::move(callback));
}

void UI_FadeInOut_Update::Fade(float duration, const engine::Color& from, const engine::Color& to,
                               const lua::LuaFunction& luaFunc, std::function<void()> callback) {
  engine::Image* img = image();
  if (!img) return;
  UiTweenColor* tween = UiTweenColor::Begin(img->gameObject(), from, to, duration, 0.0f);
  // Nothing under the overlay can be touched while it fades.
  img->raycastTarget = true;
  if (tween) {
    engine::Ref<engine::Image> ref(img);
    tween->SetActionOnFinished([ref] {
      if (ref) ref->raycastTarget = false;
    });
  }
  // The timer's handler keeps the script function (and so the script's
  // reference) for as long as the timer lives.
  m_Timers.Wait(duration, [luaFunc, callback = std::move(callback)] {
    if (luaFunc.IsAlive()) luaFunc.Invoke<void>();
    if (callback) callback();
  });
}

void UI_FadeInOut_Update::CloseUI() {
  m_Timers.Clear();
  script::PanelManager::ClosePanelUI(gameObject());
}

void UI_FadeInOut_Update::Update() { m_Timers.OnUpdate(engine::Time::deltaTime()); }

}  // namespace ui
