/*
 * Makes the dialogue and drama classes callable from Lua: BindStory runs BindDialogue and
 * BindDrama, which register enum tables, methods and properties on the given state. The methods
 * are thin lambdas that turn script arguments into C++ types and forward them to the component.
 * Two conversions hold logic of their own: StepInfoOf carries a step record together with its
 * action, and EventValue narrows an untyped script value to 32 bits.
 */
#include "story/lua_bindings.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "lua/bind.h"
#include "lua/state.h"
#include "story/dialogue_action.h"
#include "story/dialogue_mgr.h"
#include "story/drama_word_play.h"

namespace story {
namespace {
// An action's own entry as scripts see it: reads and writes reach the
// action's record, and it reads nil once the action is destroyed.
struct StepInfoOf {
  // Supplies the lifetime that Push ties the record to, so it must be set whenever info is.
  DialogueAction* action = nullptr;
  DStepInfo* info = nullptr;
};
}  // namespace
}  // namespace story

namespace lua {
// The specialization has to be declared before GetStepInfo's binding in BindDialogue first uses
// it.
template <>
struct Convert<story::StepInfoOf> {
  static void Push(lua_State* L, const story::StepInfoOf& o) {
    // An action without a step record gives nil, and the action pointer is not touched on this
    // path.
    if (!o.info) {
      lua_pushnil(L);
      return;
    }
    PushObject(L, KeyOf<story::DStepInfo>(), nullptr, nullptr, o.info, o.action->lifetime(), nullptr);
  }
};
}  // namespace lua

namespace story {

namespace {

// An event's untyped argument: a whole number in the 32-bit range, else 0.
std::int32_t EventValue(const lua::Value& v) {
  if (v.kind() != lua::Value::Kind::Number && v.kind() != lua::Value::Kind::Int64) return 0;
  // A double holds each 32-bit integer exactly. A very large 64-bit value may round here, but it
  // stays far outside the range tested below.
  const double d = v.kind() == lua::Value::Kind::Number ? v.AsNumber() : static_cast<double>(v.AsInt64());
  // The test must come before the cast, which is undefined for a double out of range. 7.0 passes
  // as 7, 2.5 fails the floor comparison, NaN fails it too because it never equals itself, and
  // infinity is stopped by the range.
  if (d != std::floor(d) || d < INT32_MIN || d > INT32_MAX) return 0;
  return static_cast<std::int32_t>(d);
}

void BindDialogue(lua::State& s) {
  // FireEvent casts the script's number to eConditionType without a range check, so these values
  // have to agree with the C++ enumerators.
  lua::Enum(s.L(), "eConditionType",
            {{"CT_NONE", 0}, {"CT_BATTLE_BEGIN", 1}, {"CT_BATTLE_END", 2}, {"CT_BATTLE_NUM", 3},
             {"CT_BATTLE_END_RETURN_TOWN", 4}, {"CT_COUNT", 5}});
  lua::Enum(s.L(), "eDSActionType",
            {{"AT_NONE", 0}, {"AT_ENTRANCE", 1}, {"AT_DEPARTURE", 2}, {"AT_DIALOGUE", 3}, {"AT_ANIMATION", 4},
             {"AT_NUM", 5}});
  using M = DialogueMgr;
  s.BindClass<M>("DialogueMgr")
      .Base<engine::Behaviour>()
      .Enum("eEventType",
            {{"ET_DESTROY", 0}, {"ET_GO_NEXT_STEP", 1}, {"ET_CLOSE_STAGE", 2}, {"ET_GO_NEXT_STAGE", 3}, {"ET_NUM", 4}})
      .Method("Clear", [](M&) { M::Clear(); })
      .Method("OnReset", [](M& m) { m.OnReset(); })
      .Method("ClearStage", [](M& m) { m.ClearStage(); })
      .Method("PlayStage", [](M& m, std::int32_t id) { m.PlayStage(id); })
      .Method("FireEvent",
              [](M& m, std::int32_t c, std::int32_t v) { m.FireEvent(static_cast<eConditionType>(c), v); })
      .Method("GetCurStepActionCount", [](M& m) { return m.GetCurStepActionCount(); })
      .Property("StageId", [](M& m) { return m.StageId(); });

  s.BindClass<DStepInfo>("DStepInfo")
      .Property("stage_id", &DStepInfo::stage_id)
      .Property("step_index", &DStepInfo::step_index)
      .Property("step_id", &DStepInfo::step_id);

  using A = DialogueAction;
  // DialogueFireEvent is overloaded by its arguments. With the type alone it sends the value 0,
  // the same as for a value EventValue turns down, so 2.5 or a string arrives as 0. The delayed
  // form puts the delay first.
  s.BindClass<A>("DialogueAction")
      .Base<engine::Behaviour>()
      .Method("DialogueFireEvent", [](A& a, std::int32_t type) { a.DialogueFireEvent(type, 0); })
      .Method("DialogueFireEvent", [](A& a, std::int32_t type, lua::Value v) { a.DialogueFireEvent(type, EventValue(v)); })
      .Method("DialogueFireEvent",
              [](A& a, float delay, std::int32_t type, std::int32_t v) { a.DialogueFireEvent(delay, type, v); })
      .Method("DelayCallLuaFunction",
              [](A& a, float delay, std::optional<lua::LuaFunction> fn) {
                // Without a function nothing is scheduled.
                if (fn) a.DelayCallLuaFunction(delay, *fn);
              })
      .Method("GetStepInfo", [](A& a) { return StepInfoOf{&a, a.GetStepInfo()}; })
      .Property("DStageID", [](A& a) { return a.DStageID(); })
      .Property("DStepID", [](A& a) { return a.DStepID(); })
      .Property("DoNotOperating", [](A& a) { return a.DoNotOperating(); });
}

void BindDrama(lua::State& s) {
  using D = DramaWordPlay;
  s.BindClass<D>("DramaWordPlay")
      .Base<engine::Behaviour>()
      // The text is read in place from the script string.
      .Method("PlayDrama", [](D& d, std::string_view text, std::int32_t speed) { d.PlayDrama(text, speed); })
      .Method("ShowAllText", [](D& d) { d.ShowAllText(); })
      .Property("speed", &D::speed)
      .Property("CallFinishedTime", &D::CallFinishedTime)
      .Property("onPlayFinishedLua", [](D& d) { return d.onPlayFinishedLua; },
                [](D& d, std::optional<lua::LuaFunction> fn) {
                  // The old function is released first, so assigning nil leaves the field empty;
                  // releasing after the move would drop the new function instead.
                  d.onPlayFinishedLua.Release();
                  if (fn) d.onPlayFinishedLua = std::move(*fn);
                });
}

}  // namespace

void BindStory(lua::State& s) {
  BindDialogue(s);
  BindDrama(s);
}

}  // namespace story
