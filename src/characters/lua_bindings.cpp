/*
 * Exposes animation controls and dolls to scripts through lambdas that turn script values into C++
 * ones: integers become enums, missing optional arguments get defaults and script functions become
 * callbacks. BindCharacters is the entry point and fills one script state with both groups.
 * Ownership differs between the two: a control made by a script travels as a shared pointer inside
 * ScriptAnimCtrl, while dolls cross as raw pointers. The enum tables and the casts in the lambdas
 * depend on each other, so their numbers have to agree.
 */
#include "characters/lua_bindings.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "characters/actor_ctrl_base.h"
#include "characters/animation_ctrl.h"
#include "characters/doll_control.h"
#include "engine/animation/animation.h"
#include "engine/objects/gameobject.h"
#include "engine/navigation/navigation.h"
#include "engine/objects/transform.h"
#include "engine/ui/graphics.h"
#include "lua/bind.h"
#include "lua/ref.h"
#include "lua/state.h"

namespace characters {
namespace {
// A control a script made: its box shares it, so that it lives while a
// script holds it or an actor plays with it, and goes with the script's
// collection once neither does.
struct ScriptAnimCtrl {
  std::shared_ptr<AnimationCtrl> ctrl;
};
}  // namespace
}  // namespace characters

namespace lua {
// Pushes the shared pointer itself, so the script's box becomes a co-owner instead of holding a
// bare address. The specialization has to stand before BindAnimation, whose New returns a
// ScriptAnimCtrl and so needs this conversion when the binding is instantiated.
template <>
struct Convert<characters::ScriptAnimCtrl> {
  static void Push(lua_State* L, const characters::ScriptAnimCtrl& c) { PushSharedObject(L, c.ctrl); }
};
}  // namespace lua

namespace characters {

namespace {

using engine::Quaternion;
using engine::Vector3;

AnimType Type(int t) { return static_cast<AnimType>(t); }

engine::WrapMode Wrap(int m) {
  // The accepted modes are not contiguous, so a range check would let wrong numbers through: 4
  // passes, while 3 lies between valid values and throws "AnimationCtrl: no wrap mode 3".
  if (m != 0 && m != 1 && m != 2 && m != 4 && m != 8)
    throw std::invalid_argument("AnimationCtrl: no wrap mode " + std::to_string(m));
  return static_cast<engine::WrapMode>(m);
}

void BindAnimation(lua::State& s) {
  // These numbers must equal the C++ AnimType values, because the methods below take a plain
  // integer and Type casts it by value. A new animation type therefore needs its entry here with
  // the same number, or scripts would play another one.
  lua::Enum(s.L(), "AnimType",
            {{"IDLE", 0},        {"SPE_IDLE", 1},   {"BORN", 2},        {"WALK", 3},          {"DASH", 4},
             {"DASH_BACK", 5},   {"ATTACK", 6},     {"PREPARE", 7},     {"SKILL1", 8},        {"SKILL2", 9},
             {"SKILL3", 10},     {"SKILL4", 11},    {"SKILL5", 12},     {"SKILL6", 13},       {"SKILL7", 14},
             {"SKILL8", 15},     {"SKILL9", 16},    {"SKILL10", 17},    {"STUN", 18},         {"HURT", 19},
             {"WIN1", 20},       {"DIE", 21},       {"ATTACK_SPE", 22}, {"WAVE", 23},         {"EVOL", 24},
             {"DRAWCARD_JUMP1", 25}, {"ATTACK2", 26}, {"SHOW1", 27},    {"SHOW2", 28},        {"SHOW3", 29},
             {"WIN2", 30},       {"IDLE2", 31},     {"COLLECT_1", 32},  {"RUN1", 33},         {"RUN2", 34},
             {"RUN3", 35},       {"FALLDOWN1", 36}, {"SLIDE1", 37},     {"NONE", 38}});
  using C = AnimationCtrl;
  s.BindClass<C>("AnimationCtrl")
      // The script's box shares the control: a script never holds a freed one.
      .Static("New",
              [](ActorCtrlBase* actor) {
                // Refused before the control is built, so no AnimationCtrl made from a script ever
                // starts with a null actor.
                if (!actor) throw std::invalid_argument("AnimationCtrl.New: no actor");
                return ScriptAnimCtrl{std::make_shared<AnimationCtrl>(actor)};
              })
      .Method("SetAnimNames", &C::SetAnimNames)
      .Method("SetAnimName", [](C& c, int t, std::optional<std::string> v) { c.SetAnimName(Type(t), v.value_or("")); })
      .Method("CallAnim", [](C& c, int t, float fade, int wrap, float speed, bool flag) {
        // Wrap runs while the arguments are being evaluated, so a bad mode throws before CallAnim
        // is entered and the current animation stays as it was.
        return c.CallAnim(Type(t), fade, Wrap(wrap), speed, flag);
      })
      .Method("CallAnimWithTime", [](C& c, int t, float fade, int wrap, int layer, float speed, float start) {
        c.CallAnimWithTime(Type(t), fade, Wrap(wrap), layer, speed, start);
      })
      .Method("PlayGetHeroAnim", &C::PlayGetHeroAnim)
      .Method("PlaySpeIdle", &C::PlaySpeIdle)
      .Method("Stop", [](C& c, std::optional<int> t) { t ? c.Stop(Type(*t)) : c.Stop(); })
      .Method("Pause", &C::Pause)
      .Method("SetAnimSpeed", [](C& c, int t, float speed) { return c.SetAnimSpeed(Type(t), speed); })
      .Method("Sample", [](C& c, engine::GameObject* target, int t, float time) { c.Sample(target, Type(t), time); })
      .Method("IsPlaying", [](C& c) { return c.IsPlaying(); })
      .Method("IsPlayingAnim", [](C& c, int t) { return c.IsPlayingAnim(Type(t)); })
      .Method("GetAnimLength", [](C& c, int t) { return c.GetAnimLength(Type(t)); })
      .Method("GetRemainLength", [](C& c, int t) { return c.GetRemainLength(Type(t)); })
      .Property("m_sCurAnimName", [](C& c) { return c.CurAnimName(); })
      .Property("m_sModelName", [](C& c) { return c.ModelName(); });
}

void BindDoll(lua::State& s) {
  // Mirrors DollTypeEnum in doll_control.h number for number; the creation functions and the
  // DollType property cast between the two by value.
  lua::Enum(s.L(), "DollTypeEnum",
            {{"None", 0}, {"Player", 1}, {"Pet", 2}, {"Monster", 3}, {"Treasure", 4}, {"ExploreArea", 5},
             {"OtherPlayer", 6}, {"OtherTarget", 7}, {"UIShow", 8}, {"UIShowRt", 9}, {"Npc", 10}});
  using D = DollControl;
  using Loaded = std::optional<lua::LuaFunction>;
  auto loadedOf = [](const Loaded& fn) -> D::LoadedCallback {
    // A script that passes no function gets an empty callback, which the doll accepts as "nobody
    // to tell".
    if (!fn) return {};
    // The function is captured by value: the load may finish long after the binding call has
    // returned, and the callback must still hold the script function then.
    return [fn = *fn](D* d) { fn.Invoke(d); };
  };
  // SetLayerID is bound twice under one name, once for a layer name and once for a layer number.
  // The lambdas choose the C++ overload, since a bare member pointer to an overloaded method would
  // be ambiguous.
  s.BindClass<D>("DollControl")
      .Base<engine::Behaviour>()
      .Static("CreateDollAsync",
              [loadedOf](const std::string& model, int scale, const std::string& objName, engine::Transform* parent,
                         const Vector3& pos, const Vector3& euler, int type, bool nav, bool ui, bool collider,
                         Loaded loaded, std::optional<bool> rt, std::optional<int> w, std::optional<int> h) {
                // C++ default arguments are not carried through a lambda, so they are repeated
                // here: no render-texture camera and 500 by 500 pixels. A change to the defaults
                // in doll_control.h has to be made here too.
                return D::CreateDollAsync(model, scale, objName, parent, pos, euler, static_cast<DollTypeEnum>(type),
                                          nav, ui, collider, loadedOf(loaded), rt.value_or(false), w.value_or(500),
                                          h.value_or(500));
              })
      .Static("CreateDoll",
              [](const std::string& model, int scale, const std::string& objName, engine::Transform* parent, int type,
                 bool nav, bool ui, bool collider) {
                return D::CreateDoll(model, scale, objName, parent, static_cast<DollTypeEnum>(type), nav, ui,
                                     collider);
              })
      .Method("TryReCreateDoll", [loadedOf](D& d, const std::string& model, int scale, Loaded loaded) {
        d.TryReCreateDoll(model, scale, loadedOf(loaded));
      })
      .Method("Release", &D::Release)
      .Method("DeleteModel", &D::DeleteModel)
      .Method("Die", &D::Die)
      .Method("SetPosRot", &D::SetPosRot)
      .Method("SetPosRotScale", &D::SetPosRotScale)
      .Method("SetRot", &D::SetRot)
      .Method("SetBornPos", &D::SetBornPos)
      .Method("SetPosOffset", &D::SetPosOffset)
      .Method("SetCustomCtrlModel", &D::SetCustomCtrlModel)
      .Method("SetLayerID", [](D& d, const std::string& name) { d.SetLayerID(name); })
      .Method("SetLayerID", [](D& d, int layer) { d.SetLayerID(layer); })
      .Method("SetImageRT", &D::SetImageRT)
      .Method("SetRTWidthAndHeight", &D::SetRTWidthAndHeight)
      .Method("SetModelActive", &D::SetModelActive)
      .Method("SetActorCtrl", &D::SetActorCtrl)
      .Property("ActorCtrl", [](D& d) { return d.ActorCtrl(); })
      .Property("AniCtrl", [](D& d) { return d.AniCtrl(); })
      .Property("ModelObj", [](D& d) { return d.ModelObj(); })
      .Property("DollObj", [](D& d) { return d.DollObj(); })
      .Property("NavAgent", [](D& d) { return d.NavAgent(); })
      .Property("TextureRTObj", [](D& d) { return d.TextureRTObj(); })
      .Property("ModelName", &D::ModelName)
      .Property("DollType", [](D& d) { return static_cast<int>(d.DollType); },
                [](D& d, int t) { d.DollType = static_cast<DollTypeEnum>(t); })
      .Property("IsUpdate", &D::IsUpdate)
      .Property("ModelScale", &D::ModelScale)
      .Property("HPOffsetY", &D::HPOffsetY)
      .Property("IsUIShow", &D::IsUIShow)
      .Property("IsCustomCtrlModel", &D::IsCustomCtrlModel);
}

}  // namespace

void BindCharacters(lua::State& s) {
  BindAnimation(s);
  BindDoll(s);
}

}  // namespace characters
