/*
 * Exposes the UI tweens, the easing types, the animation curve and the drag object to Lua.
 * BindTweens is the entry point: it registers the shared classes first, then the typed UiTween
 * bases, then the concrete tweens that name those bases, and the drag object last. Values from
 * scripts pass through small converters on their way in: functions become native actions with an
 * identity tag, lists become vectors, and missing times get defaults. Arguments a tween could not
 * work with are refused here by throwing std::invalid_argument. Script functions can be read back
 * from a tween because the action made from one keeps it.
 */
#include "ui/tween/lua_bindings.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/objects/gameobject.h"
#include "lua/bind.h"
#include "lua/ref.h"
#include "lua/script_callable.h"
#include "lua/state.h"
#include "ui/interaction/script_callback.h"
#include "ui/tween/my_drag_object.h"
#include "ui/tween/tween.h"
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
#include "ui/tween/ui_tween_scale.h"
#include "ui/tween/ui_tween_scrollbar.h"
#include "ui/tween/ui_tween_shake.h"
#include "ui/tween/ui_tween_slider_ext.h"
#include "ui/tween/ui_tween_text.h"

namespace ui {
namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using GoRef = engine::Ref<GameObject>;

// A script function as a native action; its identity tags the listener so
// that RemoveOnFinished finds it again.
std::uintptr_t TagOf(const lua::LuaFunction& fn) {
  // A reference without a Lua state has nothing to push, so its tag is 0 and the stack is left
  // alone.
  lua_State* L = fn.state();
  if (!L) return 0;
  fn.Push(L);
  // The pointer serves as an identity and is not dereferenced. One function object gives the same
  // tag each time, but two closures written with the same text are two objects: a listener added
  // as an inline function is not found by removing another inline function that looks like it. A
  // script has to keep the function it added.
  const auto tag = reinterpret_cast<std::uintptr_t>(lua_topointer(L, -1));
  lua_pop(L, 1);
  return tag;
}
// A script function as a tween's action, keeping the function so that the
// script reads back what it set.
UiTweener::Action ActionOf(const lua::LuaFunction& fn) {
  // A dead reference becomes an empty action, the same value the setters below use for nil.
  if (!fn.IsAlive()) return {};
  // lua::ScriptOf is the way back: the onUpdate and onActionWhenFinished getters use it to recover
  // the function from the action.
  return lua::FromScript<>(fn);
}

// The finish actions from a script: one function, a list of them, or nil.
std::vector<UiTweener::Action> ActionsOf(const lua::LuaRef& value) {
  // Anything that is neither a function nor a table leaves this empty, so nil assigned to
  // onActionWhenFinished hands the tween an empty list.
  std::vector<UiTweener::Action> out;
  lua_State* L = value.state();
  if (!L) return out;
  if (value.type() == LUA_TFUNCTION) {
    value.Push(L);
    // The LuaRef is made from the stack slot before the pop, so the action has its own hold on the
    // function once the slot is gone.
    out.push_back(ActionOf(lua::LuaFunction(lua::LuaRef(L, -1))));
    lua_pop(L, 1);
  } else if (value.type() == LUA_TTABLE) {
    value.Push(L);
    // The length operator is reliable for a list without holes; with a nil in the middle Lua may
    // report a shorter length, and the functions after the hole are then not reached.
    const int n = static_cast<int>(lua_objlen(L, -1));
    for (int i = 1; i <= n; ++i) {
      lua_rawgeti(L, -1, i);
      // Entries that are not functions are skipped and the rest keep their order: { f, 5, g }
      // gives two actions, f and then g.
      if (lua_type(L, -1) == LUA_TFUNCTION) out.push_back(ActionOf(lua::LuaFunction(lua::LuaRef(L, -1))));
      // Popping the entry brings the table back to index -1, where the next lua_rawgeti expects
      // it.
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
  return out;
}

// A script's handle on a tween's listener list (the widgets' shared event
// handle): listeners added through it reach the tween for as long as the
// tween keeps that list.
using FinishedHandle = script_callback::SharedEvent<>;

// What a script gives SetOnFinished or onFinished: nil (no listeners from
// then on), a function (a new list holding it) or a listener list read from
// a tween (shared with it).
void SetFinished(UiTweener& t, const lua::LuaRef& value) {
  lua_State* L = value.state();
  // A reference with no state has no type to ask for and counts as nil, so it clears the listeners
  // too.
  const int type = L ? value.type() : LUA_TNIL;
  if (type == LUA_TNIL) {
    t.SetOnFinished(nullptr);
  } else if (type == LUA_TFUNCTION) {
    value.Push(L);
    const lua::LuaFunction fn{lua::LuaRef(L, -1)};
    lua_pop(L, 1);
    // The new list goes in before the function is added. Without it the function would join the
    // listeners the tween already had, and would also show up in any other tween or script handle
    // sharing that list.
    t.SetOnFinished(UiTweener::MakeFinishedEvent());
    // The tag is the one RemoveOnFinished computes, so a function set by assignment can be removed
    // like one that was added.
    t.AddOnFinished(ActionOf(fn), TagOf(fn));
  } else {
    value.Push(L);
    const FinishedHandle* h = lua::ToObject<FinishedHandle>(L, -1);
    // The stack is balanced before the check below can throw. The handle is still used after the
    // pop, which relies on the caller's value referring to it until this function returns.
    lua_pop(L, 1);
    if (!h) throw std::invalid_argument("onFinished takes a function, a listener list or nil");
    // The event itself is passed on, not a copy of its listeners. After b.onFinished =
    // a.onFinished, a listener added through either handle belongs to both tweens.
    t.SetOnFinished(h->event);
  }
}

// Gives an optional script argument its default. Only an absent value is replaced: a duration
// passed as 0 stays 0 and does not become 1.
float Or(std::optional<float> v, float d) { return v.value_or(d); }

// A script's factor for a tween: any number (held to 0..1 where the tween
// holds it); one of no number would stay in the run for good, the driven
// property with it, and is refused.
float Factor(const char* call, float f) {
  // NaN needs its own test because every ordering comparison with it is false, so a plain range
  // check would not catch it. Other values go through unchanged, including 1.5 or an infinity. The
  // call name starts the message so that the script's author sees which access failed.
  if (std::isnan(f)) throw std::invalid_argument(std::string(call) + ": a factor of no number");
  return f;
}

// A script's time on a spline: any finite number (past the ends the end
// segments go on); an infinite one or no number has no point.
float SplineTime(const char* call, float t) {
  // Stricter than Factor, since infinities are refused as well: t = 1.5 passes, while an infinite
  // t throws with the call's name and the value in the message.
  if (!std::isfinite(t)) throw std::invalid_argument(std::string(call) + ": no point at t = " + std::to_string(t));
  return t;
}

// A list of points to scripts (copies) and back from a script list.
std::vector<lua::Owned<Vector3>> PointsOut(const std::vector<Vector3>& points) {
  std::vector<lua::Owned<Vector3>> out;
  out.reserve(points.size());
  // Each point is a fresh Vector3, so changing a coordinate of a point read from a tween's path
  // does not move the path. The script has to assign the whole list back.
  for (const Vector3& p : points) out.push_back({new Vector3(p)});
  return out;
}
// Reads a script list into native points, copying each one. A table reference without a state
// gives an empty path.
std::vector<Vector3> PointsIn(const lua::LuaTable& table) {
  std::vector<Vector3> out;
  lua_State* L = table.state();
  if (!L) return out;
  table.Push(L);
  const int n = static_cast<int>(lua_objlen(L, -1));
  for (int i = 1; i <= n; ++i) {
    lua_rawgeti(L, -1, i);
    // Entries that are not a Vector3 are dropped and later ones close up: { a, "x", b } becomes
    // two points, with b at native index 1.
    if (const Vector3* v = lua::ToObject<Vector3>(L, -1)) out.push_back(*v);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return out;
}

// Builds the global EaseType table, which maps each easing name to its number from 0 to
// kEaseTypeCount - 1. Scripts therefore handle easing types as plain integers, which is also how
// UiTweener.method reads and writes them.
void BindEaseType(lua_State* L) {
  lua_newtable(L);
  for (int i = 0; i < kEaseTypeCount; ++i) {
    lua_pushinteger(L, i);
    // The integer is on top and the table just below it, hence -2; lua_setfield pops the integer,
    // leaving the table on top for the next round.
    lua_setfield(L, -2, EaseTypeName(static_cast<EaseType>(i)));
  }
  lua_setglobal(L, "EaseType");
  // Registered after the table becomes a global, because lua_setglobal would otherwise replace a
  // table that already held this function. It returns its argument unchanged, since the numbers
  // themselves stand for the enum values in scripts.
  lua::Function(L, "EaseType.IntToEnum", [](int v) { return v; });
}

// Lets scripts build a curve, add keys and evaluate it; the result can be assigned to
// UiTweener.animationCurve. The length has no setter, so it changes through the keys alone.
void BindCurve(lua::State& s) {
  s.BindClass<engine::AnimationCurve>("AnimationCurve")
      .Constructor<>()
      .Static("Identity", [] { return engine::AnimationCurve::Identity01(); })
      .Method("AddKey",
              [](engine::AnimationCurve& c, float time, float value, std::optional<float> in,
                 std::optional<float> out) {
                // The last two parts of a key are optional: AddKey(0.5, 1) stores { 0.5, 1, 0, 0
                // }.
                c.AddKey({time, value, in.value_or(0.0f), out.value_or(0.0f)});
              })
      .Method("Evaluate", [](const engine::AnimationCurve& c, float t) { return c.Evaluate(t); })
      .Property("length", [](const engine::AnimationCurve& c) { return c.length(); });
}

// Registers what all the component tweens share. The listener list comes first because
// UiTweener.onFinished hands one out.
void BindBase(lua::State& s) {
  script_callback::BindSharedEvent<>(s, "SharedUIEvent");
  // A code-driven tween as its completion callbacks hand it to scripts: a
  // handle only, which keeps the tween object while the script holds it.
  s.BindClass<Tween>("Tween");
  // Enums cross to scripts as integers, to be compared with the Style and Direction tables
  // registered at the end of this chain. Play is bound twice, and whether the reset argument is
  // given picks the overload.
  s.BindClass<UiTweener>("UiTweener")
      .Base<engine::Behaviour>()
      .Method("SetOnFinished", [](UiTweener& t, const lua::LuaRef& v) { SetFinished(t, v); })
      .Method("AddOnFinished",
              [](UiTweener& t, const lua::LuaFunction& fn) { t.AddOnFinished(ActionOf(fn), TagOf(fn)); })
      .Method("RemoveOnFinished", [](UiTweener& t, const lua::LuaFunction& fn) { t.RemoveOnFinished(TagOf(fn)); })
      .Method("SetActionOnFinished",
              [](UiTweener& t, std::optional<lua::LuaFunction> fn) {
                // With nil or no argument the tween receives an empty action in place of a
                // function.
                t.SetActionOnFinished(fn ? ActionOf(*fn) : UiTweener::Action{});
              })
      .Method("Sample",
              [](UiTweener& t, float f, bool finished) { t.Sample(Factor("UiTweener.Sample", f), finished); })
      .Method("PlayForward", [](UiTweener& t) { t.PlayForward(); })
      .Method("PlayReverse", [](UiTweener& t) { t.PlayReverse(); })
      .Method("Play", [](UiTweener& t, bool forward) { t.Play(forward); })
      .Method("Play", [](UiTweener& t, bool forward, bool reset) { t.Play(forward, reset); })
      .Method("ResetToBeginning", [](UiTweener& t) { t.ResetToBeginning(); })
      .Method("Toggle", [](UiTweener& t) { t.Toggle(); })
      .Method("SetStartToCurrentValue", [](UiTweener& t) { t.SetStartToCurrentValue(); })
      .Method("SetEndToCurrentValue", [](UiTweener& t) { t.SetEndToCurrentValue(); })
      .Method("SetCurrentValueToStart", [](UiTweener& t) { t.SetCurrentValueToStart(); })
      .Method("SetCurrentValueToEnd", [](UiTweener& t) { t.SetCurrentValueToEnd(); })
      .StaticProperty("current", [] { return UiTweener::current(); })
      .Property("method", [](UiTweener& t) { return static_cast<int>(t.method()); },
                [](UiTweener& t, int m) { t.set_method(static_cast<EaseType>(m)); })
      .Property("style", [](UiTweener& t) { return static_cast<int>(t.style()); },
                [](UiTweener& t, int v) {
                  // Another value would be a run that neither wraps nor ends.
                  if (v < static_cast<int>(UiTweener::Style::Once) || v > static_cast<int>(UiTweener::Style::PingPong))
                    throw std::invalid_argument("UiTweener.style: no style " + std::to_string(v));
                  // By the numbers in the Style table below, 0, 1 and 2 get this far; -1 or 3 has
                  // already thrown, so the tween keeps the style it had.
                  t.set_style(static_cast<UiTweener::Style>(v));
                })
      .Property("animationCurve", [](UiTweener& t) { return t.animationCurve; },
                [](UiTweener& t, const engine::AnimationCurve& c) { t.animationCurve = c; })
      .Property("ignoreTimeScale", &UiTweener::ignoreTimeScale, &UiTweener::set_ignoreTimeScale)
      .Property("delay", &UiTweener::delay, &UiTweener::set_delay)
      .Property("duration", &UiTweener::duration, &UiTweener::set_duration)
      .Property("steeperCurves", &UiTweener::steeperCurves)
      .Property("tweenGroup", &UiTweener::tweenGroup)
      // Reads as the tween's listener list (nil when it has none); written
      // as SetOnFinished takes it.
      .Property("onFinished",
                [](UiTweener& t) {
                  // Every read creates a new handle around the same event, so listeners added
                  // through it reach the tween although the handle is a separate object. A handle
                  // taken earlier stays with its old list once a function or nil is assigned.
                  return lua::Owned<FinishedHandle>{t.onFinished ? new FinishedHandle{t.onFinished} : nullptr};
                },
                [](UiTweener& t, const lua::LuaRef& v) { SetFinished(t, v); })
      .Property("onUpdate", [](UiTweener& t) { return lua::ScriptOf(t.onUpdate()); },
                [](UiTweener& t, std::optional<lua::LuaFunction> fn) {
                  // Assigning nil hands the tween an empty action. A function goes through
                  // ActionOf so that the getter above can give it back.
                  t.set_onUpdate(fn ? ActionOf(*fn) : UiTweener::Action{});
                })
      .Property("eventReceiver", [](UiTweener& t) { return t.eventReceiver.get(); },
                [](UiTweener& t, GameObject* go) { t.eventReceiver = GoRef(go); })
      .Property("callWhenFinished", &UiTweener::callWhenFinished)
      // A function, a list of functions (run in their order) or nil.
      .Property("onActionWhenFinished",
                [](UiTweener& t) {
                  // The list of the script's functions (one set from native code reads as none).
                  std::vector<lua::LuaFunction> out;
                  // Native actions have no script function and are skipped, so this list can be
                  // shorter than the tween's own and its indexes need not match.
                  for (const UiTweener::Action& a : t.onActionWhenFinished)
                    if (auto fn = lua::ScriptOf(a)) out.push_back(std::move(*fn));
                  // The list is built anew on each read. Inserting into it changes nothing on the
                  // tween until the script assigns it back.
                  return out;
                },
                [](UiTweener& t, const lua::LuaRef& v) { t.SetActionsOnFinished(ActionsOf(v)); })
      .Property("amountPerDelta", [](UiTweener& t) { return t.amountPerDelta(); })
      .Property("tweenFactor", [](UiTweener& t) { return t.tweenFactor(); },
                [](UiTweener& t, float f) { t.set_tweenFactor(Factor("UiTweener.tweenFactor", f)); })
      .Property("direction", [](UiTweener& t) { return static_cast<int>(t.direction()); })
      .Enum("Style", {{"Once", 0}, {"Loop", 1}, {"PingPong", 2}})
      .Enum("Direction", {{"Reverse", -1}, {"Toggle", 0}, {"Forward", 1}});
}

// Registers the from, to and value properties for one value type. A concrete tween that names this
// class as its base gets them without binding them again. The name is what scripts see, such as
// UiTween_float for UiTween<float>.
template <class T>
void BindGeneric(lua::State& s, const char* name) {
  s.BindClass<UiTween<T>>(name)
      .template Base<UiTweener>()
      .Property("from", [](UiTween<T>& t) { return t.from(); }, [](UiTween<T>& t, T v) { t.set_from(v); })
      .Property("to", [](UiTween<T>& t) { return t.to(); }, [](UiTween<T>& t, T v) { t.set_to(v); })
      .Property("value", [](UiTween<T>& t) { return t.value(); }, [](UiTween<T>& t, T v) { t.set_value(v); });
}

// Binds the tweens that drive a single property of an object or widget. Where Begin takes optional
// times, leaving them out means a duration of 1 and a delay of 0; where it takes plain floats, the
// script has to pass both.
void BindValueTweens(lua::State& s) {
  // The value property is bound again although the base has one, so that reads and writes go
  // through UiTweenAlpha's own accessors instead of those of UiTween<float>.
  s.BindClass<UiTweenAlpha>("UiTweenAlpha")
      .Base<UiTween<float>>()
      .Static("Begin",
              [](GameObject* go, float from, float to, std::optional<float> duration, std::optional<float> delay) {
                // Begin(go, 0, 1) runs with duration 1 and delay 0, while Begin(go, 0, 1, 0.3)
                // changes the duration alone.
                return UiTweenAlpha::Begin(go, from, to, Or(duration, 1.0f), Or(delay, 0.0f));
              })
      .Property("includeChildren", &UiTweenAlpha::includeChildren)
      .Property("value", [](UiTweenAlpha& t) { return t.value(); }, [](UiTweenAlpha& t, float v) { t.set_value(v); });
  s.BindClass<UiTweenFloat>("UiTweenFloat")
      .Base<UiTween<float>>()
      .Static("Begin", [](GameObject* go, float from, float to, float duration, float delay) {
        return UiTweenFloat::Begin(go, from, to, duration, delay);
      });
  // Based on UiTweener directly, so it has no from and to; Begin takes a limit instead. Both the
  // method and the shakeType property write through SetShakeType, so neither sets the field behind
  // its back.
  s.BindClass<UiTweenShake>("UiTweenShake")
      .Base<UiTweener>()
      .Method("SetShakeType", [](UiTweenShake& t, int type) { t.SetShakeType(type); })
      .Static("Begin",
              [](GameObject* go, const Vector3& limit, std::optional<float> duration, std::optional<float> delay) {
                return UiTweenShake::Begin(go, limit, Or(duration, 1.0f), Or(delay, 0.0f));
              })
      .Property("space", &UiTweenShake::space)
      .Property("shakeType", [](UiTweenShake& t) { return static_cast<int>(t.shakeType); },
                [](UiTweenShake& t, int v) { t.SetShakeType(v); })
      .Property("target", [](UiTweenShake& t) { return t.target(); })
      .Property("value", [](UiTweenShake& t) { return t.value(); },
                [](UiTweenShake& t, const Vector3& v) { t.set_value(v); });
  s.BindClass<UiTweenPosition>("UiTweenPosition")
      .Base<UiTween<Vector3>>()
      .Static("Begin", [](GameObject* go, const Vector3& from, const Vector3& to, std::optional<float> duration,
                          std::optional<float> delay) {
        return UiTweenPosition::Begin(go, from, to, Or(duration, 1.0f), Or(delay, 0.0f));
      })
      .Property("cachedRectTransform", [](UiTweenPosition& t) { return t.cachedRectTransform(); });
  s.BindClass<UiTweenScale>("UiTweenScale")
      .Base<UiTween<Vector3>>()
      .Static("Begin", [](GameObject* go, const Vector3& from, const Vector3& to, std::optional<float> duration,
                          std::optional<float> delay) {
        return UiTweenScale::Begin(go, from, to, Or(duration, 1.0f), Or(delay, 0.0f));
      })
      .Property("cachedRectTransform", [](UiTweenScale& t) { return t.cachedRectTransform(); });
  // Begin starts from a RectTransform, not from a GameObject. The property is spelled
  // cacheRectTransform here but cachedRectTransform on the position and scale tweens, and scripts
  // depend on each spelling.
  s.BindClass<UiTweenRect>("UiTweenRect")
      .Base<UiTween<Vector2>>()
      .Static("Begin", [](engine::RectTransform* r, const Vector2& from, const Vector2& to,
                          std::optional<float> duration, std::optional<float> delay) {
        return UiTweenRect::Begin(r, from, to, Or(duration, 1.0f), Or(delay, 0.0f));
      })
      .Property("cacheRectTransform", [](UiTweenRect& t) { return t.cacheRectTransform(); });
  // from and to are bound here as the class's own fields, because its base is UiTweener and not
  // UiTween<float>.
  s.BindClass<UiTweenImage>("UiTweenImage")
      .Base<UiTweener>()
      .Static("Begin", [](engine::Image* img, float from, float to, std::optional<float> duration,
                          std::optional<float> delay) {
        return UiTweenImage::Begin(img, from, to, Or(duration, 1.0f), Or(delay, 0.0f));
      })
      .Property("from", &UiTweenImage::from)
      .Property("to", &UiTweenImage::to)
      .Property("value", [](UiTweenImage& t) { return t.value(); }, [](UiTweenImage& t, float v) { t.set_value(v); });
  // There is no Begin for scripts here: they set target and path as properties. Reading path gives
  // copies, so an edited list takes effect only when it is assigned.
  s.BindClass<UiTweenPath>("UiTweenPath")
      .Base<UiTweener>()
      .Property("target", [](UiTweenPath& t) { return t.target.get(); },
                [](UiTweenPath& t, engine::Transform* tr) { t.target = engine::Ref<engine::Transform>(tr); })
      .Property("path", [](UiTweenPath& t) { return PointsOut(t.path); },
                [](UiTweenPath& t, const lua::LuaTable& pts) { t.path = PointsIn(pts); })
      .Property("isWorld", &UiTweenPath::isWorld)
      .Property("value", [](UiTweenPath& t) { return t.value(); }, [](UiTweenPath& t, float v) { t.set_value(v); })
      .Static("CRSpline",
              [](const lua::LuaTable& pts, float t) {
                // Works on the list passed in and needs no tween. The points are converted again
                // on every call, which matters for a script sampling a long list often;
                // GetCRSPoint uses the path the tween already holds.
                return UiTweenPath::CRSpline(PointsIn(pts), SplineTime("UiTweenPath.CRSpline", t));
              })
      .Method("GetCRSPoint",
              [](UiTweenPath& p, float t) { return p.GetCRSPoint(SplineTime("UiTweenPath.GetCRSPoint", t)); });
  s.BindClass<UiTweenText>("UiTweenText")
      .Base<UiTween<float>>()
      .Static("Begin", [](engine::Text* text, float from, float to, std::optional<float> duration,
                          std::optional<float> delay) {
        return UiTweenText::Begin(text, from, to, Or(duration, 1.0f), Or(delay, 0.0f));
      })
      .Property("digits", &UiTweenText::digits);
  // sliderValue can be written but not read; a script that needs the current number has the value
  // property of the base.
  s.BindClass<UiTweenSliderExt>("UiTweenSliderExt")
      .Base<UiTween<float>>()
      .Static("Begin", [](engine::Slider* slider, float from, float to, std::optional<float> duration,
                          std::optional<float> delay) {
        return UiTweenSliderExt::Begin(slider, from, to, Or(duration, 1.0f), Or(delay, 0.0f));
      })
      .Property("transpose", &UiTweenSliderExt::transpose)
      .WriteOnlyProperty("sliderValue", [](UiTweenSliderExt& t, float v) { t.set_sliderValue(v); })
      .Property("cacheSlider", [](UiTweenSliderExt& t) { return t.cacheSlider(); });
  s.BindClass<UiTweenScrollbar>("UiTweenScrollbar")
      .Base<UiTween<float>>()
      .Static("Begin", [](engine::Scrollbar* bar, float from, float to, float duration, float delay) {
        // Refused here, before the native Begin is reached, with a message that names the call.
        if (!bar) throw std::invalid_argument("UiTweenScrollbar.Begin: no scrollbar");
        return UiTweenScrollbar::Begin(bar, from, to, duration, delay);
      })
      .Property("NeedCarry", &UiTweenScrollbar::NeedCarry)
      .WriteOnlyProperty("ScrollbarValue", [](UiTweenScrollbar& t, float v) { t.set_ScrollbarValue(v); })
      .Property("cacheScrollbar", [](UiTweenScrollbar& t) { return t.cacheScrollbar(); });
}

// Binds the Bezier tween and the tweens that move an object between positions or between other
// objects.
void BindPathTweens(lua::State& s) {
  // GetBezierPoint has three forms, told apart by their arguments: t alone samples the tween's own
  // path, t with three points is a static call, and t with four points is called on a tween that
  // it ignores. SetPath likewise takes three or four points.
  s.BindClass<UiTweenBezier>("UiTweenBezier")
      .Base<UiTweener>()
      .Method("GetBezierPoint", [](UiTweenBezier& b, float t) { return b.GetBezierPoint(t); })
      .Static("GetBezierPoint",
              [](float t, const Vector3& p0, const Vector3& p1, const Vector3& p2) {
                return UiTweenBezier::GetBezierPoint(t, p0, p1, p2);
              })
      .Method("GetBezierPoint",
              [](UiTweenBezier&, float t, const Vector3& p0, const Vector3& p1, const Vector3& p2,
                 const Vector3& p3) { return UiTweenBezier::GetBezierPoint(t, p0, p1, p2, p3); })
      .Method("SetPath", [](UiTweenBezier& b, const Vector3& p0, const Vector3& p1,
                            const Vector3& p2) { b.SetPath(p0, p1, p2); })
      .Method("SetPath", [](UiTweenBezier& b, const Vector3& p0, const Vector3& p1, const Vector3& p2,
                            const Vector3& p3) { b.SetPath(p0, p1, p2, p3); })
      .Static("Begin", [](GameObject* go, bool isUIRT, float duration, float delay) {
        return UiTweenBezier::Begin(go, isUIRT, duration, delay);
      })
      // Marker drawing belongs to the scene editor; the game has none to draw.
      .Method("OnDrawGizmos", [](UiTweenBezier&) {})
      .Property("target", [](UiTweenBezier& b) { return b.target.get(); },
                [](UiTweenBezier& b, engine::Transform* t) { b.target = engine::Ref<engine::Transform>(t); })
      .Property("path", [](UiTweenBezier& b) { return PointsOut(b.path()); },
                [](UiTweenBezier& b, const lua::LuaTable& p) { b.set_path(PointsIn(p)); })
      .Property("isWorld", &UiTweenBezier::isWorld)
      .Property("isUIRT", &UiTweenBezier::isUIRT)
      .Property("cachedRectTransform", [](UiTweenBezier& b) { return b.cachedRectTransform(); })
      .Property("value", [](UiTweenBezier& b) { return b.value(); }, [](UiTweenBezier& b, float v) { b.set_value(v); });

  s.BindClass<UiTweenWorldPosition>("UiTweenWorldPosition")
      .Base<UiTween<Vector3>>()
      .Static("Begin", [](GameObject* go, const Vector3& from, const Vector3& to, float duration, float delay) {
        return UiTweenWorldPosition::Begin(go, from, to, duration, delay);
      })
      .Property("value", [](UiTweenWorldPosition& t) { return t.value(); },
                [](UiTweenWorldPosition& t, const Vector3& v) { t.set_value(v); });
  // Adds nothing to its base: from, to and value are objects and come from UiTween_GameObject.
  s.BindClass<UiTweenGameObject>("UiTweenGameObject").Base<UiTween<GoRef>>();
  // from and to are objects, inherited from the base, but value is bound again as a Vector3
  // position. A script that reads value here gets a point, not the object the base property would
  // give.
  s.BindClass<UiTweenGameObjectTranslate>("UiTweenGameObjectTranslate")
      .Base<UiTween<GoRef>>()
      .Static("Begin", [](GameObject* go, GameObject* from, GameObject* to, std::optional<float> duration,
                          std::optional<float> delay) {
        return UiTweenGameObjectTranslate::Begin(go, from, to, Or(duration, 1.0f), Or(delay, 0.0f));
      })
      .Property("value", [](UiTweenGameObjectTranslate& t) { return t.position(); },
                [](UiTweenGameObjectTranslate& t, const Vector3& v) { t.set_position(v); });
  // Offers scripts the same surface as UiTweenGameObjectTranslate, including value as a position,
  // but as a separate class with its own Begin. Neither is the base of the other, so a change to
  // one binding has to be repeated in the other.
  s.BindClass<UiTweenGameObjectTranslatePosToScreen>("UiTweenGameObjectTranslatePosToScreen")
      .Base<UiTween<GoRef>>()
      .Static("Begin", [](GameObject* go, GameObject* from, GameObject* to, std::optional<float> duration,
                          std::optional<float> delay) {
        return UiTweenGameObjectTranslatePosToScreen::Begin(go, from, to, Or(duration, 1.0f), Or(delay, 0.0f));
      })
      .Property("value", [](UiTweenGameObjectTranslatePosToScreen& t) { return t.position(); },
                [](UiTweenGameObjectTranslatePosToScreen& t, const Vector3& v) { t.set_position(v); });
  s.BindClass<UiTweenLocalPosition>("UiTweenLocalPosition")
      .Base<UiTween<Vector3>>()
      .Static("Begin", [](GameObject* go, const Vector3& from, const Vector3& to, std::optional<float> duration,
                          std::optional<float> delay) {
        return UiTweenLocalPosition::Begin(go, from, to, Or(duration, 1.0f), Or(delay, 0.0f));
      })
      .Property("value", [](UiTweenLocalPosition& t) { return t.value(); },
                [](UiTweenLocalPosition& t, const Vector3& v) { t.set_value(v); });
}

// Scripts set the callbacks and their arguments as plain fields, with no setter between, so a new
// value counts from the next handler that reads it. The handlers are bound too, which lets a
// script drive a drag itself: OnBeginDrag, then OnDrag, then OnEndDrag.
void BindDrag(lua::State& s) {
  using D = MyDragObject;
  s.BindClass<D>("MyDragObject")
      .Base<engine::Behaviour>()
      .Method("OnEnable", [](D& d) { d.OnEnable(); })
      .Method("OnBeginDrag", [](D& d, engine::PointerEventData* e) {
        // The handlers take a reference, so a call without an event gets a default one that lives
        // for this call. Its default pointerId becomes the drag's pointer if the begin is
        // accepted.
        engine::PointerEventData none;
        d.OnBeginDrag(e ? *e : none);
      })
      .Method("OnDrag", [](D& d, engine::PointerEventData* e) {
        // While a drag is under way, an event whose pointerId differs from the one it began with
        // is ignored. A script that began the drag with a real event must pass that pointer's
        // event here too.
        engine::PointerEventData none;
        d.OnDrag(e ? *e : none);
      })
      .Method("OnEndDrag", [](D& d, engine::PointerEventData* e) {
        // An accepted end clears the drag and may run DestroyFunc, DragUpFunc and DistanceFunc in
        // that order. The last two are followed by a return to the starting position if they are
        // still set.
        engine::PointerEventData none;
        d.OnEndDrag(e ? *e : none);
      })
      .Method("OnPointerUp", [](D& d, engine::PointerEventData* e) {
        // Running MouseUpFunc sets isTrigger, which also keeps OnEndDrag from running DestroyFunc
        // afterwards. Enabling the object clears the latch, and a script can clear it through the
        // isTrigger property.
        engine::PointerEventData none;
        d.OnPointerUp(e ? *e : none);
      })
      .Property("currPos", &D::currPos)
      .Property("DropGoBackTime", &D::DropGoBackTime)
      .Property("StartDragFunc", &D::StartDragFunc)
      .Property("StartFuncParam1", &D::StartFuncParam1)
      .Property("DestroyFunc", &D::DestroyFunc)
      .Property("DestroyFuncParam1", &D::DestroyFuncParam1)
      .Property("DestroyFuncParam2", &D::DestroyFuncParam2)
      .Property("DistanceFunc", &D::DistanceFunc)
      .Property("DistanceFuncParam1", &D::DistanceFuncParam1)
      .Property("DistanceFuncParam2", &D::DistanceFuncParam2)
      .Property("MouseUpFunc", &D::MouseUpFunc)
      .Property("MouseUpParam", &D::MouseUpParam)
      .Property("isTrigger", &D::isTrigger)
      .Property("DragUpFunc", &D::DragUpFunc);
}

}  // namespace

// Registers the whole family in one state. The order follows the class bases: a class is bound
// after the one it names as its base.
void BindTweens(lua::State& state) {
  BindEaseType(state.L());
  BindCurve(state);
  BindBase(state);
  // These four are the bases named in BindValueTweens and BindPathTweens. They build on UiTweener
  // from BindBase, so they belong between the two steps, and a tween over a new value type needs
  // its own line here.
  BindGeneric<float>(state, "UiTween_float");
  BindGeneric<GoRef>(state, "UiTween_GameObject");
  BindGeneric<Vector2>(state, "UiTween_Vector2");
  BindGeneric<Vector3>(state, "UiTween_Vector3");
  BindValueTweens(state);
  BindPathTweens(state);
  BindDrag(state);
}

}  // namespace ui
