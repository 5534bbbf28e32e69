#pragma once
// The view of the fade overlay: the component on the panel
// "UI_FadeInOut_Panel" that fades its full-screen black image. Each fade
// tweens the image's colour, makes it catch input until the tween reports
// its end, and calls the fade's script function and then its native
// callback once its own timer (advanced by the frame's scaled time) has
// reached the duration. The tween and the timer run independently.
#include <functional>

#include "core/timers/timer.h"
#include "engine/objects/component.h"
#include "engine/ui/ui.h"
#include "lua/ref.h"

namespace ui {

class UI_FadeInOut_Update : public engine::Behaviour {
 public:
  // The full-screen black image, set in the panel template.
  engine::UiRef<engine::Image> m_Image_Black;

  // From transparent to opaque black over the duration.
  void FadeIn(float duration, const lua::LuaFunction& luaFunc, std::function<void()> callback);
  // From opaque black to transparent.
  void FadeOut(float duration, const lua::LuaFunction& luaFunc, std::function<void()> callback);
  // Drops every timer (callbacks of fades in progress never run) and closes
  // the panel through the panel manager.
  void CloseUI();

  void Update() override;

  engine::Image* image() const { return m_Image_Black.get(this); }
  const core::TimerMgr& timers() const { return m_Timers; }

 private:
  void Fade(float duration, const engine::Color& from, const engine::Color& to, const lua::LuaFunction& luaFunc,
            std::function<void()> callback);

  core::TimerMgr m_Timers;
};

}  // namespace ui
