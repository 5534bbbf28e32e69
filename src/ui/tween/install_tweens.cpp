#include "ui/tween/install_tweens.h"

#include <mutex>

#include "engine/objects/component_registry.h"
#include "engine/objects/scene_ref.h"
#include "ui/tween/bezier_curve.h"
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
  // A curve and its points as a scene lays them out: each point on an object
  // of its own, joining the curve its path names in the order the scene
  // builds them.
  engine::ComponentRegistry::Register<BezierCurve>("BezierCurve", [](auto& f, auto& c) {
    f("resolution", c.resolution);
    f("drawColor", c.drawColor);
    f("close", engine::PropIfGiven(c, &BezierCurve::close, &BezierCurve::set_close));
  });
  engine::ComponentRegistry::Register<BezierPoint>("BezierPoint", [](auto& f, auto& c) {
    f("handleStyle", engine::InRange(c.handleStyle, BezierPoint::HandleStyle::None));
    f("direction", engine::PropIfGiven(c, &BezierPoint::direction, &BezierPoint::set_direction));
    f("handle1", engine::PropIfGiven(c, &BezierPoint::handle1, &BezierPoint::set_handle1));
    f("handle2", engine::PropIfGiven(c, &BezierPoint::handle2, &BezierPoint::set_handle2));
    f("curve", engine::SceneRefVia<BezierCurve>([&c] { return c.curve(); },
                                                [p = &c](BezierCurve* curve) {
                                                  if constexpr (!std::is_const_v<std::remove_pointer_t<decltype(p)>>)
                                                    p->set_curve(curve);
                                                }));
  });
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
