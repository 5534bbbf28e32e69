// Script behaviours, widgets and the actor facade.
#include "script/lua_bindings_parts.h"

namespace script::bindings {

namespace {
// A script writing one of the trigger's events: another event gives it
// that event's template listeners (as the engine copies events), none
// leaves it without listeners, so that raising it does nothing.
void AssignEvent(engine::Event<>& field, engine::Event<>* from) {
  // The getters in BindWidgets hand out the address of the trigger's own event, so `t.OnUp =
  // t.OnUp` arrives here with both sides the same object. Returning first leaves its listeners as
  // they are. A null `from` never equals the address of a field, so it goes on to the last branch.
  if (from == &field) return;
  // Only the contents are assigned. The field stays the same object at the same address, so an
  // event pointer a script read earlier still names this trigger's event after the write.
  if (from) field = *from;
  else field.RemoveAllListeners();
}
}  // namespace

// The overloads are told apart by what the script passes, so most entries are small lambdas that
// fix one signature each and forward to the native call. A new overload must differ from its
// namesakes in the number or the types of its arguments.
void BindWidgets(lua::State& s) {
  using B = LuaBehaviour;
  // AddClick forms without the closing bool pass true for it: `AddClick(g, f)` becomes
  // `b.AddClick(g, f, true)`. With four arguments, a bool or a table in the last place decides the
  // form. Three AddLongClick forms take seven arguments: a number in third place selects the one
  // with `iv`, and for the other two the last argument, table or bool, decides.
  s.BindClass<B>("ClientFramework.LuaBehaviour")
      .Base<engine::Behaviour>()
      .Method("AddClick", [](B& b, GameObject* g, LuaFunction f) { b.AddClick(g, f, true); })
      .Method("AddClick", [](B& b, GameObject* g, LuaFunction f, bool d) { b.AddClick(g, f, d); })
      .Method("AddClick", [](B& b, GameObject* g, LuaFunction f, LuaTable t) { b.AddClick(g, f, t, true); })
      .Method("AddClick", [](B& b, GameObject* g, LuaFunction f, LuaTable t, bool d) { b.AddClick(g, f, t, d); })
      .Method("AddClick",
              [](B& b, GameObject* g, LuaFunction f, LuaTable t, LuaTable e) { b.AddClick(g, f, t, e, true); })
      .Method("AddClick", [](B& b, GameObject* g, LuaFunction f, LuaTable t, LuaTable e,
                             bool d) { b.AddClick(g, f, t, e, d); })
      .Method("AddLongClick", [](B& b, GameObject* g, float delay, LuaFunction f) { b.AddLongClick(g, delay, f); })
      .Method("AddLongClick",
              [](B& b, GameObject* g, float delay, float iv, LuaFunction f) { b.AddLongClick(g, delay, iv, f); })
      .Method("AddLongClick", [](B& b, GameObject* g, float delay, LuaFunction l, LuaFunction p, LuaFunction u,
                                 LuaTable t) { b.AddLongClick(g, delay, l, p, u, t); })
      .Method("AddLongClick", [](B& b, GameObject* g, float delay, float iv, LuaFunction l, LuaFunction p,
                                 LuaFunction u, LuaTable t) { b.AddLongClick(g, delay, iv, l, p, u, t); })
      .Method("AddLongClick", [](B& b, GameObject* g, float delay, LuaFunction l, LuaFunction p, LuaFunction dn,
                                 LuaFunction u, LuaTable t) { b.AddLongClick(g, delay, l, p, dn, u, t); })
      .Method("AddLongClick", [](B& b, GameObject* g, float delay, LuaFunction l, LuaFunction p, LuaFunction dn,
                                 LuaFunction u, bool d) { b.AddLongClick(g, delay, l, p, dn, u, d); })
      .Method("AddValueChange", [](B& b, GameObject* g, LuaFunction f) { b.AddValueChange(g, f); })
      .Method("RemoveClick", [](B& b, GameObject* g) { b.RemoveClick(g); })
      .Method("RemoveValueChange", [](B& b, GameObject* g) { b.RemoveValueChange(g); })
      .Method("ClearClick", &B::ClearClick)
      .Property("AfterTrigger", [](B& b) { return b.afterTriggerFunction(); },
                [](B& b, LuaFunction f) { b.SetAfterTriggerFunction(f); });

  // The long-press trigger: its settings, its pointer steps under the
  // engine's handler names and its four events (listener lists).
  using engine::PointerEventData;
  // OnPointerDown and OnPointerUp run PressDown and Release, so a script can drive a press by
  // hand. Each event getter passes the trigger along with the event's address, because the event
  // is a member and its address is good only while the trigger exists. The setters go through
  // AssignEvent, which takes a null pointer as "no listeners".
  s.BindClass<LongPressEventTrigger>("LongPressEventTrigger")
      .Base<engine::Behaviour>()
      .Property("TimeInterval", &LongPressEventTrigger::TimeInterval)
      .Property("TimeDelay", &LongPressEventTrigger::TimeDelay)
      .Property("IsRepeat", &LongPressEventTrigger::IsRepeat)
      .Method("OnPointerDown", [](LongPressEventTrigger& t, PointerEventData& e) { t.PressDown(e); })
      .Method("OnPointerUp", [](LongPressEventTrigger& t, PointerEventData& e) { t.Release(e); })
      .Method("OnPointerExit", [](LongPressEventTrigger& t, PointerEventData& e) { t.OnPointerExit(e); })
      .Property("OnLongPress", [](LongPressEventTrigger& t) { return lua::PartOf(&t.OnLongPress, t); },
                [](LongPressEventTrigger& t, engine::Event<>* e) { AssignEvent(t.OnLongPress, e); })
      .Property("OnPress", [](LongPressEventTrigger& t) { return lua::PartOf(&t.OnPress, t); },
                [](LongPressEventTrigger& t, engine::Event<>* e) { AssignEvent(t.OnPress, e); })
      .Property("OnUp", [](LongPressEventTrigger& t) { return lua::PartOf(&t.OnUp, t); },
                [](LongPressEventTrigger& t, engine::Event<>* e) { AssignEvent(t.OnUp, e); })
      .Property("OnDown", [](LongPressEventTrigger& t) { return lua::PartOf(&t.OnDown, t); },
                [](LongPressEventTrigger& t, engine::Event<>* e) { AssignEvent(t.OnDown, e); });

  // Both s.CreatePanel(...) and PanelManager.CreatePanel(...) serve.
  s.BindClass<PanelManager>("ClientFramework.PanelManager")
      .Base<engine::Behaviour>()
      .Static("GetInst", [] { return PanelManager::GetInst(); })
      .Static("GetInst", [](GameObject* host) { return PanelManager::GetInst(host); })
      .Static("CreatePanel", [](std::string_view n, LuaFunction f, LuaTable t) { PanelManager::CreatePanel(n, f, t); })
      .Static("CreatePanel", [](PanelManager*, std::string_view n, LuaFunction f,
                                LuaTable t) { PanelManager::CreatePanel(n, f, t); })
      .Static("ClosePanelUI", [](GameObject* p) { PanelManager::ClosePanelUI(p); })
      .Static("ClosePanelUI", [](PanelManager*, GameObject* p) { PanelManager::ClosePanelUI(p); });

  // All three calls are static and need no instance, though scripts may also construct one.
  s.BindClass<DelayLuaFun>("ClientFramework.DelayLuaFun")
      .Constructor<>()
      .Static("SetNow", &DelayLuaFun::SetNow)
      .Static("ClearTime", &DelayLuaFun::ClearTime)
      .Static("IsInCountDown", &DelayLuaFun::IsInCountDown);

  // The callback is kept twice: Func is what native code can call, FuncScript is the script's own
  // function, which the Func property reads back. Whatever changes one from here must change the
  // other, or a script would read a function other than the one that runs.
  s.BindClass<DelayTimeRemove>("DelayTimeRemove")
      .Base<engine::Behaviour>()
      .Method("SetDelayCallBack",
              [](DelayTimeRemove& d, float delay, LuaFunction f) {
                // The lambda captures a shared pointer, so copies of the callback share one
                // LuaFunction, which is released with the last copy. `f` is copied, not moved, as
                // FuncScript still needs it below.
                auto held = std::make_shared<LuaFunction>(f);
                d.SetDelayCallBack(delay, [held] { held->Invoke<void>(); });
                d.FuncScript = f;
              })
      .Method("SetDelayCallBackById",
              [](DelayTimeRemove& d, float delay, LuaFunction f, int id) {
                auto held = std::make_shared<LuaFunction>(f);
                // The id goes last, after the callback; the function itself is called without
                // arguments and its result is dropped, as in SetDelayCallBack.
                d.SetDelayCallBackById(delay, [held] { held->Invoke<void>(); }, id);
                d.FuncScript = f;
              })
      .Property("Func", [](DelayTimeRemove& d) { return d.FuncScript; },
                [](DelayTimeRemove& d, LuaFunction f) {
                  // Assigning the property replaces both forms of the function directly and passes
                  // no delay or id, unlike the two methods above.
                  d.FuncScript = f;
                  auto held = std::make_shared<LuaFunction>(f);
                  d.Func = [held] { held->Invoke<void>(); };
                });
}

void BindFacades(lua::State& s) {
  // Actor is bound without members: scripts can receive one and pass it on, for instance to
  // LuaActor's constructor, but can call nothing on it through this binding.
  s.BindClass<Actor>("Actor");
  s.BindClass<LuaActor>("LuaActor")
      .Constructor<Actor*>()
      .Property("actor", [](LuaActor& a) { return a.actor(); });
}

}  // namespace script::bindings
