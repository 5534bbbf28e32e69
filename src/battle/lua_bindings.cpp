/*
 * Exposes actors, timelines and the static battle engine to Lua scripts as classes, together with
 * the number tables that the scripts use for enums. Enum arguments arrive as plain integers, and
 * small converters turn them into C++ enums before the native call; the node, camera and play mode
 * converters throw on a number outside their range. BindBattle is the one entry point and runs the
 * four binders on the state it is given. Nothing is kept here between calls, so a new Lua state
 * needs its own BindBattle call.
 */
#include "battle/lua_bindings.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "battle/kyrel_actor_ctrl.h"
#include "battle/kyrel_battle_engine.h"
#include "battle/timeline/kyrel_cmt_base.h"
#include "battle/timeline/kyrel_cmt_timeline_ctrl.h"
#include "core/pools/pool_module.h"
#include "engine/audio/audio.h"
#include "engine/objects/gameobject.h"
#include "lua/bind.h"
#include "lua/ref.h"
#include "lua/script_callable.h"
#include "lua/state.h"

namespace battle {

namespace {

using characters::AnimationCtrl;
using A = KyrelActorCtrl;

AnimType Anim(int t) { return static_cast<AnimType>(t); }
// Accepts 0 up to kRootTypeCount - 1; -1 or kRootTypeCount itself throws. The check runs while the
// arguments of the native call are being built, so a bad number never reaches the actor's node
// lookup.
RootType Root(int t) {
  if (t < 0 || t >= characters::kRootTypeCount) throw std::invalid_argument("KyrelActorCtrl: no node type " + std::to_string(t));
  return static_cast<RootType>(t);
}
// No range check is needed here: a kind the model has no clip for simply answers none in the
// actor's voice methods.
audio::VoiceType Voice(int t) { return static_cast<audio::VoiceType>(t); }

// The numbers are written out by hand, not derived from the C++ enums. A change to an enumerator
// must be repeated here, or a script's name would select another value in the casts above.
void BindEnums(lua::State& s) {
  lua::Enum(s.L(), "RootType",
            {{"ROOT", 0},        {"BODY", 1},        {"SHADOW", 2},      {"SALARM", 3},      {"CHEST", 4},
             {"CAST", 5},        {"HEAD", 6},        {"SOCKET_001", 7},  {"SOCKET_002", 8},  {"SOCKET_003", 9},
             {"SOCKET_004", 10}, {"SOCKET_005", 11}, {"SOCKET_006", 12}, {"SOCKET_007", 13}, {"SOCKET_008", 14},
             {"SOCKET_009", 15}, {"SOCKET_010", 16}, {"SOCKET_011", 17}, {"SOCKET_012", 18}, {"SOCKET_013", 19},
             {"SOCKET_014", 20}, {"SOCKET_015", 21}, {"SOCKET_016", 22}, {"SOCKET_017", 23}, {"SOCKET_018", 24},
             {"SOCKET_019", 25}, {"SOCKET_020", 26}, {"NAME_01", 27},    {"ROOT_BUFF", 28},  {"COLLIDER", 29}});
  // Skill voices follow on from EvoAfter, so skill n has the number n + 5: Skill1 is 6 and Skill10
  // is 15.
  lua::Enum(s.L(), "VoiceType",
            {{"None", 0},   {"Idle1", 1},  {"Idle2", 2},  {"Die", 3},     {"EvoFront", 4}, {"EvoAfter", 5},
             {"Skill1", 6}, {"Skill2", 7}, {"Skill3", 8}, {"Skill4", 9},  {"Skill5", 10},  {"Skill6", 11},
             {"Skill7", 12}, {"Skill8", 13}, {"Skill9", 14}, {"Skill10", 15}});
  // The converters below repeat the last number of this table and the next one as literal bounds,
  // so a new mode needs its entry here and a wider check there.
  lua::Enum(s.L(), "CameraAnimMode", {{"PLAY", 0}, {"RANDOM", 1}, {"SKIP", 2}});
  lua::Enum(s.L(), "PlayTimeLineMode", {{"DEFAULT_MODE", 0}, {"DUNGEON_MODE", 1}});
}

// Takes 0 to 2; a 3 throws instead of becoming an enum value without a name.
CameraAnimMode CameraMode(int m) {
  if (m < 0 || m > 2) throw std::invalid_argument("CameraAnimMode: no mode " + std::to_string(m));
  return static_cast<CameraAnimMode>(m);
}
PlayTimeLineMode PlayMode(int m) {
  if (m < 0 || m > 1) throw std::invalid_argument("PlayTimeLineMode: no mode " + std::to_string(m));
  return static_cast<PlayTimeLineMode>(m);
}

void BindTimeLine(lua::State& s) {
  using T = KyrelCmtTimeLineCtrl;
  using GO = engine::GameObject;
  // The commands as the scripts see them in a timeline's list.
  s.BindClass<KyrelCmtBase>("KyrelCmtBase")
      .Base<engine::Behaviour>()
      .Method("IsPlaying", &KyrelCmtBase::IsPlaying)
      .Method("IsPause", &KyrelCmtBase::IsPause);
  s.BindClass<T>("KyrelCmtTimeLineCtrl")
      .Base<core::PoolCtrl>()
      .Method("Initialize", [](T& t, GO* owner, GO* target, int mode, bool hidden, int camera) {
        // Both modes are converted before Initialize is entered, so a bad number throws and leaves
        // the timeline as it was.
        t.Initialize(owner, target, PlayMode(mode), hidden, CameraMode(camera));
      })
      .Method("GetCurrentFrame", &T::GetCurrentFrame)
      .Method("UpdateFrame", &T::UpdateFrame)
      .Method("StopLoop", &T::StopLoop)
      .Method("IsStopLoop", &T::IsStopLoop)
      .Method("IsPlaying", &T::IsPlaying)
      .Method("Stop", [](T& t, std::optional<bool> immediate) { t.Stop(immediate.value_or(false)); })
      .Method("Show", [](T& t, bool show) { t.Show(show); })
      .StaticProperty("FRAME_RATE", &T::FRAME_RATE)
      .Property("Length", &T::Length)
      .Property("IsCanPause", &T::IsCanPause)
      .Property("IsLoop", &T::IsLoop)
      .Property("LoopStart", &T::LoopStart)
      .Property("LoopEnd", &T::LoopEnd)
      .Property("CtrlBgmVolume", &T::CtrlBgmVolume)
      .Property("TimeStartedPlaying", &T::TimeStartedPlaying)
      // In list order, 1-based; a missing command reads as nil at its place.
      .Property("TimeLines",
                [](T& t) {
                  // The script gets a copy of the list. Adding or removing entries in it changes
                  // nothing on the timeline until the list is assigned back to TimeLines.
                  std::vector<KyrelCmtBase*> out;
                  out.reserve(t.TimeLines.size());
                  for (const auto& r : t.TimeLines) out.push_back(r.get());
                  return out;
                },
                [](T& t, std::vector<KyrelCmtBase*> cmds) {
                  // Replaces the whole list, never merges: assigning two commands to a timeline of
                  // five leaves two, and an empty list leaves none.
                  t.TimeLines.assign(cmds.begin(), cmds.end());
                })
      .Property("OwnerActor", [](T& t) { return t.OwnerActor.get(); },
                [](T& t, GO* go) { t.OwnerActor = engine::Ref<GO>(go); })
      .Property("TargetActor", [](T& t) { return t.TargetActor.get(); },
                [](T& t, GO* go) { t.TargetActor = engine::Ref<GO>(go); })
      // Reads back the function a script set (nil when none, or when native
      // code set the callback).
      .Property("CompleteCallFunc",
                [](T& t) { return lua::ScriptOf(t.CompleteCallFunc); },
                [](T& t, std::optional<lua::LuaFunction> f) { t.CompleteCallFunc = lua::FromScript<>(std::move(f)); })
      .Property("CameraMode", [](T& t) { return static_cast<int>(t.CameraMode()); })
      .Property("PlayMode", [](T& t) { return static_cast<int>(t.PlayMode()); })
      .Property("PersistTime", [](T& t) { return t.PersistTime(); });
}

void BindActor(lua::State& s) {
  // The pooled object's own members are the core's GameBase.PoolCtrl.
  s.BindClass<characters::ActorCtrlBase>("ActorCtrlBase").Base<core::PoolCtrl>();
  // Lambdas stand where the C++ method is overloaded, since a bare &A::PlayAnim would be
  // ambiguous, or where an integer must become an enum. Names registered twice, such as PlayAnim
  // and PlayVoice, have one entry per argument list.
  s.BindClass<A>("KyrelActorCtrl")
      .Base<characters::ActorCtrlBase>()
      .Method("Initialize", [](A& a, int formation, int force) { a.Initialize(formation, force); })
      .Method("GetRoot", [](A& a, int t) { return a.GetRoot(Root(t)); })
      .Method("PlayEffect", [](A& a, const std::string& name, int node, bool follow, float life) {
        // An invalid node number throws here, before any effect is spawned.
        return a.PlayEffect(name, Root(node), follow, life);
      })
      .Method("PlayAnim", [](A& a, int t) { a.PlayAnim(Anim(t)); })
      .Method("PlayAnim", [](A& a, int t, float fade) { a.PlayAnim(Anim(t), fade); })
      .Method("StopAnim", [](A& a, std::optional<int> t) { t ? a.StopAnim(Anim(*t)) : a.StopAnim(); })
      .Method("PauseAnime", [](A& a, bool p) { a.PauseAnime(p); })
      .Method("Pause", [](A& a, bool p) { a.Pause(p); })
      .Method("Sample", [](A& a, int t, float time) { a.Sample(Anim(t), time); })
      .Method("IsPlayingAnim", [](A& a, int t) { return a.IsPlayingAnim(Anim(t)); })
      .Method("IsPlayingAnyAnim", [](A& a) { return a.IsPlayingAnyAnim(); })
      .Method("PlaySpeIdle", [](A& a) { a.PlaySpeIdle(); })
      .Method("Hurt", &A::Hurt)
      .Method("Die", [](A& a, std::optional<std::string> effect) { a.Die(effect.value_or("")); })
      .Method("IsDie", [](A& a) { return a.IsDie(); })
      .Method("Show", [](A& a, bool show) { a.Show(show); })
      .Method("Release", [](A& a) { a.Release(); })
      .Method("OrthoGraphicMode", &A::OrthoGraphicMode)
      .Method("PerspectiveMode", &A::PerspectiveMode)
      // Voices through the model's voice-clip holder (none without one).
      .Method("PlayVoice", [](A& a, int t) { return a.PlayVoice(Voice(t)); })
      .Method("PlayVoice", [](A& a, int t, const engine::Vector3& at, bool loop, const audio::VolumeCtrl* volume) {
        return a.PlayVoice(Voice(t), at, loop, volume);
      })
      .Method("RandomPlayVoice", [](A& a, int first, int second) {
        return a.RandomPlayVoice(Voice(first), Voice(second));
      })
      .Method("RandomPlayVoice", [](A& a, int first, int second, const engine::Vector3& at, bool loop,
                                    const audio::VolumeCtrl* volume) {
        return a.RandomPlayVoice(Voice(first), Voice(second), at, loop, volume);
      })
      .Property("ForceID", &A::ForceID)
      .Property("FormationID", &A::FormationID)
      .Property("m_kAnimCtrl", [](A& a) { return a.AnimCtrl(); },
                [](A& a, AnimationCtrl* c) {
                  // The script hands over a raw pointer, while the actor shares ownership. Locking
                  // the control's own weak pointer joins the existing owners; a shared_ptr made
                  // from the raw pointer would start a second count and delete the control twice.
                  std::shared_ptr<AnimationCtrl> held = c ? c->weak_from_this().lock() : nullptr;
                  // Null is allowed and passes an empty pointer on to SetAnimCtrl. A control that
                  // no shared_ptr owns locks to null as well, and only that case throws, leaving
                  // the actor's present control in place.
                  if (c && !held) throw std::invalid_argument("KyrelActorCtrl.m_kAnimCtrl: that control is not held");
                  a.SetAnimCtrl(std::move(held));
                });
}

void BindEngine(lua::State& s) {
  using E = KyrelBattleEngine;
  // The pause flag is not bound as a property: scripts go through Pause, which sets it and raises
  // the event together, so playing timelines hear of the change. CameraLookAtPos is bound directly
  // because it checks its own range of 1 to 5.
  s.BindClass<E>("KyrelBattleEngine")
      .Constructor<>()
      .Static("GetActorRoot", &E::GetActorRoot)
      .Static("GetSkillRoot", &E::GetSkillRoot)
      .Static("GetPSRoot", &E::GetPSRoot)
      .Static("CreateEffect",
              [](const std::string& name, engine::GameObject* parent, bool attach, float delay, bool pauseAware,
                 engine::GameObject* prototype) {
                // With a delay of 0 no return to the pool is scheduled, so the script has to end
                // the effect through the control it gets back; a delay of 2 returns it after two
                // seconds. Attaching without a parent falls back to the particle root.
                return E::CreateEffect(name, parent, attach, delay, pauseAware, prototype);
              })
      .Static("PlayEffectOnPosition", &E::PlayEffectOnPosition)
      .Static("GetBattleCameraRoot", &E::GetBattleCameraRoot)
      .Static("ActiveTouchCamera", &E::ActiveTouchCamera)
      .Static("ActiveBattleCamera", &E::ActiveBattleCamera)
      .Static("CameraLookAtPos", &E::CameraLookAtPos)
      .Static("CameraLookAtActor", &E::CameraLookAtActor)
      .Static("PlayTimeLine",
              [](const std::string& name, engine::GameObject* owner, engine::GameObject* target, int mode,
                 bool hidden, int camera) {
                // The modes are converted first, so a bad one throws before a timeline is spawned
                // and before a use of its pool is counted.
                return E::PlayTimeLine(name, owner, target, PlayMode(mode), hidden, CameraMode(camera));
              })
      .Static("Pause", &E::Pause)
      .Static("StopAllTimeLine", &E::StopAllTimeLine)
      .Static("Clear", &E::Clear)
      .Static("Release", &E::Release)
      .StaticProperty("PlayerForce", &E::PlayerForce);
}

}  // namespace

void BindBattle(lua::State& s) {
  BindEnums(s);
  BindActor(s);
  BindTimeLine(s);
  BindEngine(s);
}

}  // namespace battle
