/*
 * Registers the tween components, the Bezier curve and its points, and the drag object with the
 * component registry, giving each a function that lists its fields by name to a visitor f.
 * InstallTweens is the way in: behind a single guard it runs the registrations and then hands the
 * script manager a binder for the tweens. For the tweens the field list is put together at compile
 * time from a shared timing part, a from/to part and a few extras chosen by type.
 */
#include "ui/tween/install_tweens.h"

#include <mutex>
#include <type_traits>

#include "engine/animation/curve_field.h"
#include "engine/core/resets.h"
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

// What every tween's template carries: the timing, the easing and its
// curve, the style, and the object told by name when a run finishes.
template <class F, class C>
void TweenerFields(F& f, C& c) {
  // Fields kept behind accessors are given as a getter and setter pair, so that whatever the
  // setter does is not bypassed; plain members are passed directly.
  f("delay", engine::PropIfGiven(c, &UiTweener::delay, &UiTweener::set_delay));
  f("duration", engine::PropIfGiven(c, &UiTweener::duration, &UiTweener::set_duration));
  f("ignoreTimeScale", engine::PropIfGiven(c, &UiTweener::ignoreTimeScale, &UiTweener::set_ignoreTimeScale));
  f("steeperCurves", c.steeperCurves);
  f("tweenGroup", c.tweenGroup);
  // The bound is the enum's highest member, punch at 33. An easing type added after it needs this
  // bound moved as well.
  f("method", engine::PropIfGiven(c, &UiTweener::method, &UiTweener::set_method,
                                  [](EaseType& m) { return engine::InRange(m, EaseType::punch); }));
  f("style", engine::PropIfGiven(c, &UiTweener::style, &UiTweener::set_style,
                                 [](UiTweener::Style& s) { return engine::InRange(s, UiTweener::Style::PingPong); }));
  f("animationCurve", engine::CurveKeys(c.animationCurve));
  f("eventReceiver", engine::SceneRef(c.eventReceiver));
  f("callWhenFinished", c.callWhenFinished);
}

// The start and the end of a tween of a value (an object's by its path).
template <class F, class C>
void FromTo(F& f, C& c) {
  // This test has to come first: a from() that returns an object reference would also satisfy the
  // plain accessor test below, and would then be treated as an ordinary value.
  if constexpr (requires { c.from().get(); }) {
    // The getter unwraps the reference to a raw object pointer and the setter wraps it again,
    // since the tween itself holds a Ref.
    f("from", engine::SceneRefVia<engine::GameObject>(
                  c, [](auto& t) { return t.from().get(); },
                  [](auto& t, engine::GameObject* go) { t.set_from(engine::Ref<engine::GameObject>(go)); }));
    f("to", engine::SceneRefVia<engine::GameObject>(
                c, [](auto& t) { return t.to().get(); },
                [](auto& t, engine::GameObject* go) { t.set_to(engine::Ref<engine::GameObject>(go)); }));
  } else if constexpr (requires { c.from(); }) {
    using Tween = std::remove_cvref_t<C>;
    // The accessors are taken from the concrete tween and not from UiTweener, so the value may
    // have whatever type that tween uses.
    f("from", engine::PropIfGiven(c, &Tween::from, &Tween::set_from));
    f("to", engine::PropIfGiven(c, &Tween::to, &Tween::set_to));
  } else {
    // What remains are tweens whose from and to are public data members, with no setter in
    // between.
    f("from", c.from);
    f("to", c.to);
  }
}

template <class T>
void RegisterTween() {
  // The function is generic in both f and c, so one field list serves different visitors. T has to
  // supply kTypeName and the UiTweener members.
  engine::ComponentRegistry::Register<T>(T::kTypeName, [](auto& f, auto& c) {
    TweenerFields(f, c);
    // Two forms are tested because a member function cannot be named without calling it, while a
    // data member cannot be called like this. A tween with neither form still compiles and just
    // lists no from and to.
    if constexpr (requires { c.from; c.to; } || requires { c.from(); c.to(); }) FromTo(f, c);
    // The match is on the exact type: a class derived from one of these gets no extra fields
    // unless it is named here itself.
    if constexpr (std::is_same_v<T, UiTweenAlpha>) {
      f("includeChildren", c.includeChildren);
    } else if constexpr (std::is_same_v<T, UiTweenColor>) {
      f("target", engine::SceneRef(c.target));
      f("includeChildren", c.includeChildren);
    } else if constexpr (std::is_same_v<T, UiTweenShake>) {
      f("limit", c.limit);
      f("space", c.space);
      f("shakeType", engine::InRange(c.shakeType, UiTweenShake::eShake::Scale));
    } else if constexpr (std::is_same_v<T, UiTweenBezier>) {
      f("target", engine::SceneRef(c.target));
      f("isWorld", c.isWorld);
      f("isUIRT", c.isUIRT);
      f("path", engine::PropIfGiven(c, &UiTweenBezier::path, &UiTweenBezier::set_path));
    }
  });
}

// A new tween type needs its own line here, and a branch in RegisterTween if it has fields beyond
// the shared ones.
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
  // Written out because of its extra field. FromTo is called without the test that RegisterTween
  // makes, so this tween must have a from and a to or the code will not compile.
  engine::ComponentRegistry::Register<UiTweenScrollbar>(UiTweenScrollbar::kTypeName, [](auto& f, auto& c) {
    TweenerFields(f, c);
    FromTo(f, c);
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
    // Plain data, so setting it does not mark the curve stale. A new curve starts out stale, and
    // its first length() therefore measures with the value given here.
    f("resolution", c.resolution);
    f("drawColor", c.drawColor);
    // Goes through set_close because a change adds or drops the closing segment, and the cached
    // length has to be measured again.
    f("close", engine::PropIfGiven(c, &BezierCurve::close, &BezierCurve::set_close));
  });
  engine::ComponentRegistry::Register<BezierPoint>("BezierPoint", [](auto& f, auto& c) {
    // Listed before the handles because their setters act on the style. With Broken in place,
    // handle1 (1,0,0) and handle2 (0,2,0) both stay; under the default Connected, setting handle2
    // would turn handle1 into (0,-2,0). A None point becomes Broken once a handle that differs
    // from its current one is set.
    f("handleStyle", engine::InRange(c.handleStyle, BezierPoint::HandleStyle::None));
    f("direction", engine::PropIfGiven(c, &BezierPoint::direction, &BezierPoint::set_direction));
    f("handle1", engine::PropIfGiven(c, &BezierPoint::handle1, &BezierPoint::set_handle1));
    f("handle2", engine::PropIfGiven(c, &BezierPoint::handle2, &BezierPoint::set_handle2));
    // set_curve appends the point, so the order of these calls is the order of the segments.
    // Setting the same curve again takes the point out and puts it at the end; null makes it leave
    // without joining another.
    f("curve", engine::SceneRefVia<BezierCurve>(
                   c, [](auto& p) { return p.curve(); }, [](auto& p, BezierCurve* curve) { p.set_curve(curve); }));
  });
  engine::ComponentRegistry::Register<MyDragObject>("MyDragObject", [](auto& f, auto& c) {
    f("DropGoBackTime", c.DropGoBackTime);
    f("isTrigger", c.isTrigger);
  });
}

}  // namespace

void InstallTweens() {
  static engine::OncePerWorld once;
  // One guard covers both steps, so the components and the script binder are installed together.
  once([] {
    RegisterAll();
    // Only the function is handed over here; BindTweens runs when the binder is called with a
    // script state.
    script::LuaManager::AddBinder([](lua::State& s) { BindTweens(s); });
  });
}

}  // namespace ui
