#include "ui/tween/install_tweens.h"

#include <mutex>

#include "engine/objects/component_registry.h"
#include "script/lua_manager.h"
#include "ui/tween/lua_bindings.h"
#include "ui/tween/my_drag_object.h"
#include "ui/tween/ui_tween_alpha.h"
#include "ui/tween/ui_tween_bezier.h"
#include "ui/tween/ui_tween_game_object.h"
#include "ui/tween/ui_tween_game_object_translate.h"
#include "ui/tween/ui_tween_local_position.h"
#include "ui/tween/ui_tween_world_position.h"
#include "ui/tween/ui_tween_color.h"
#include "ui/tween/ui_tween_float.h"
#include "ui/tween/ui_tween_image.h"
#include "ui/tween/ui_tween_path.h"
#include "ui/tween/ui_tween_position.h"
#include "ui/tween/ui_tween_rect.h"
#include "ui/tween/ui_tween_rotation.h"
#include "ui/tween/ui_tween_scale.h"
#include "ui/tween/ui_tween_scrollbar.h"
#include "ui/tween/ui_tween_shake.h"
#include "ui/tween/ui_tween_slider_ext.h"
#include "ui/tween/ui_tween_text.h"
#include "ui/tween/ui_tween_vector3.h"

namespace ui {
namespace {

// The timing fields every tween's template carries.
template <class T>
void RegisterTween() {
  engine::ComponentRegistry::Register<T>(T::kTypeName, [](auto& f, auto& c) {
    f("delay", c.delay);
    f("duration", c.duration);
    f("ignoreTimeScale", c.ignoreTimeScale);
    f("steeperCurves", c.steeperCurves);
    f("tweenGroup", c.tweenGroup);
  });
}

void RegisterAll() {
  RegisterTween<UiTweenAlpha>();
  RegisterTween<UiTweenColor>();
  RegisterTween<UiTweenFloat>();
  RegisterTween<UiTweenVector3>();
  RegisterTween<UiTweenShake>();
  RegisterTween<UiTweenPosition>();
  RegisterTween<UiTweenScale>();
  RegisterTween<UiTweenRotation>();
  RegisterTween<UiTweenRect>();
  RegisterTween<UiTweenImage>();
  RegisterTween<UiTweenPath>();
  RegisterTween<UiTweenText>();
  RegisterTween<UiTweenSliderExt>();
  engine::ComponentRegistry::Register<UiTweenScrollbar>(UiTweenScrollbar::kTypeName, [](auto& f, auto& c) {
    f("delay", c.delay);
    f("duration", c.duration);
    f("ignoreTimeScale", c.ignoreTimeScale);
    f("steeperCurves", c.steeperCurves);
    f("tweenGroup", c.tweenGroup);
    f("NeedCarry", c.NeedCarry);
  });
  RegisterTween<UiTweenBezier>();
  RegisterTween<UiTweenWorldPosition>();
  RegisterTween<UiTweenGameObject>();
  RegisterTween<UiTweenGameObjectTranslate>();
  RegisterTween<UiTweenGameObjectTranslatePosToScreen>();
  RegisterTween<UiTweenLocalPosition>();
  engine::ComponentRegistry::Register<MyDragObject>("MyDragObject", [](auto& f, auto& c) {
    f("DropGoBackTime", c.DropGoBackTime);
    f("isTrigger", c.isTrigger);
  });
}

}  // namespace

void InstallTweens() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterAll();
    script::LuaManager::AddBinder([](lua::State& s) { BindTweens(s); });
  });
}

}  // namespace ui
