/*
 * Connects widget events to Lua functions and passes a component's lifecycle calls to the Lua
 * module named after its game object. A script binding keeps its functions in tables keyed by the
 * widget's instance id, builds a shared record with weak references, and adds a listener that runs
 * the record. When the event fires, the record checks that its function or pooled throttle is
 * still its own, calls Lua, and then runs AfterTrigger if the behaviour survived the call.
 * Removing a binding releases the function objects that table and record share, so a record still
 * in use finds them dead.
 */
#include "script/lua_behaviour.h"

#include <algorithm>

#include "core/facade.h"
#include "engine/ui/ui.h"
#include "script/long_press_event_trigger.h"
#include "script/lua_manager.h"

namespace script {
namespace {

using engine::GameObject;
using engine::Ref;

// Built on first use, so it can be set whatever the order of static initialisation. It is empty
// until SetSoundIdReader fills it, and callers test it before calling.
std::function<int(GameObject*)>& SoundIdReader() {
  static std::function<int(GameObject*)> r;
  return r;
}
std::function<void(engine::Object*, int, int)>& SoundPlayer() {
  static std::function<void(engine::Object*, int, int)> p;
  return p;
}

// A throttle handed to one binding. Once the binding is removed the pool
// may give the same object to another binding: the generation tells the
// old listener that it no longer owns it.
struct Throttle {
  DelayLuaFun* fun = nullptr;
  unsigned generation = 0;
  // Example: a throttle handed out at generation 5 moves to 6 when released and to 7 at its next
  // hand-out, so a holder of 5 gets null from the release on.
  DelayLuaFun* get() const { return fun && fun->generation() == generation ? fun : nullptr; }
};

bool Alive(const LuaBehaviour::SharedFn& f) { return f && f->IsAlive(); }

// ---- handler records ----------------------------------------------------------

// Button click or toggle change of AddClick forms 1 to 6. `arity` tells the
// argument list: (widget), (self, widget) or (self, widget, extra).
struct ClickRecord {
  Throttle delayFun;
  Ref<GameObject> widget;
  Ref<LuaBehaviour> behaviour;
  lua::LuaTable selfTable;
  lua::LuaTable paramTable;
  int arity = 1;

  bool Call(DelayLuaFun* f) const {
    GameObject* w = widget.get();
    switch (arity) {
      case 1: return f->InvokeArgs(w);
      case 2: return f->InvokeArgs(selfTable, w);
      default: return f->InvokeArgs(selfTable, w, paramTable);
    }
  }
  // The new state goes last, after the arguments a click would get: arity 3 calls the function
  // with (self, widget, extra, on).
  bool CallToggle(DelayLuaFun* f, bool on) const {
    GameObject* w = widget.get();
    switch (arity) {
      case 1: return f->InvokeToggleArgs(w, on);
      case 2: return f->InvokeToggleArgs(selfTable, w, on);
      default: return f->InvokeToggleArgs(selfTable, w, paramTable, on);
    }
  }

  void HandleClick() const {
    DelayLuaFun* f = delayFun.get();
    // InvokeArgs tests the window again, but the test is needed here too: without it a tap dropped
    // by the 0.2 s window would still play its sound.
    if (!f || !behaviour || !f->CanInvoke()) return;
    behaviour->PlayClickSound(widget.get());
    if (!Call(f)) return;
    // The handler may have destroyed the panel, and this behaviour with it, so the reference is
    // tested again.
    if (behaviour) behaviour->CallAfterTrigger(widget.get());
  }
  // A toggle is held back by its own throttle's window, so two different toggles can be switched
  // within 0.2 s of each other. The sound follows the handler here, so a change that was dropped
  // or whose handler failed stays silent.
  void HandleToggle(bool on) const {
    DelayLuaFun* f = delayFun.get();
    if (!f || !behaviour) return;
    if (!CallToggle(f, on)) return;
    if (!behaviour) return;
    // The handler gave the throttle back (it bound its widget again, or
    // unbound the rows and bound new ones, which may now hold it): the
    // quiet period goes to the throttle the widget holds now, if any.
    if (!delayFun.get()) behaviour->RestartToggleWindow(widget.get());
    behaviour->PlayClickSound(widget.get());
    if (behaviour) behaviour->CallAfterTrigger(widget.get());
  }
};

struct ActionClickRecord {
  LuaBehaviour::Action action;
  Ref<GameObject> widget;
  Ref<LuaBehaviour> behaviour;

  // No throttle stands in front of a native action: two clicks within 0.2 s run it twice.
  void HandleClick() const {
    GameObject* w = widget.get();
    action(w);
    // The sound needs the audio manager and the widget still alive; the
    // native form has no script fallback and plays sound 201 by default.
    engine::Object* audio = core::AppFacade::Instance().GetManagerObject("AudioMgr");
    if (audio && widget && SoundPlayer()) {
      // An id of 0 is kept as a real id; a negative one, or no reader at all, gives the default.
      int id = SoundIdReader() ? SoundIdReader()(widget.get()) : -1;
      if (id < 0) id = LuaBehaviour::kNativeClickSound;
      SoundPlayer()(audio, LuaBehaviour::kSoundTypeSE, id);
    }
    if (behaviour) behaviour->CallAfterTrigger(w);
  }
};

// A slider's change goes to its function with no time window, so a drag calls it for each value
// the slider reports.
struct ValueChangeRecord {
  Ref<GameObject> widget;
  LuaBehaviour::SharedFn fn;
  Ref<LuaBehaviour> behaviour;

  void HandleValueChanged(float value) const {
    // A released function means the binding is gone: nothing to do.
    if (!Alive(fn) || !behaviour) return;
    behaviour->PlayClickSound(widget.get());
    // The sound may run Lua code, which can unbind or rebind this slider and so release the
    // function; hence the second test.
    if (!Alive(fn)) return;
    if (!fn->Invoke<void>(widget.get(), value)) return;
    if (behaviour) behaviour->CallAfterTrigger(widget.get());
  }
};

// The one-function long press (forms 1 and 2, once or repeating).
struct RepeatLongClickRecord {
  LuaBehaviour::SharedFn fn;
  Ref<GameObject> widget;
  Ref<LuaBehaviour> behaviour;

  void HandleLongPress() const {
    if (!Alive(fn) || !behaviour) return;
    if (!fn->Invoke<void>(widget.get())) return;
    if (behaviour) behaviour->CallAfterTrigger(widget.get());
  }
};

// Long press, press-down and release of forms 3 to 6. Without a table
// (form 6) the functions get the widget only.
struct LongClickRecord {
  LuaBehaviour::SharedFn onLongPress;
  Ref<GameObject> widget;
  lua::LuaTable paramTable;
  bool hasTable = true;
  LuaBehaviour::SharedFn onDown;
  LuaBehaviour::SharedFn onUp;
  Ref<LuaBehaviour> behaviour;

  // A function that was not given, or has been released, is skipped but AfterTrigger still runs: a
  // binding without an up function still reports the release. A function that raises an error ends
  // the step before AfterTrigger.
  void Run(const LuaBehaviour::SharedFn& f) const {
    if (!behaviour) return;
    if (Alive(f)) {
      const bool ok = hasTable ? f->Invoke<void>(widget.get(), paramTable) : f->Invoke<void>(widget.get());
      if (!ok) return;
    }
    if (behaviour) behaviour->CallAfterTrigger(widget.get());
  }
  void HandleLongPress() const { Run(onLongPress); }
  void HandleDown() const { Run(onDown); }
  void HandleUp() const { Run(onUp); }
};

// The short press of the long-press forms. It goes through the click window shared by the
// application, so it is dropped within 0.2 s of another throttled call and restarts the window
// when it succeeds. Widget and table are read from the shared LongClickRecord.
struct LongClickPressRecord {
  Throttle delayFun;
  std::shared_ptr<const LongClickRecord> owner;
  Ref<LuaBehaviour> behaviour;

  void HandlePress() const {
    DelayLuaFun* f = delayFun.get();
    if (!f || !behaviour || !f->CanInvoke()) return;
    GameObject* w = owner->widget.get();
    const bool ok = owner->hasTable ? f->InvokeArgs(w, owner->paramTable) : f->InvokeArgs(w);
    if (!ok) return;
    if (behaviour) behaviour->CallAfterTrigger(w);
  }
};

bool Present(const lua::LuaFunction& f) { return f.IsAlive(); }

// Reuses a trigger the object already has, so binding again does not stack a second one that would
// raise its own events.
LongPressEventTrigger* TriggerOf(GameObject* go) {
  auto* t = go->GetComponent<LongPressEventTrigger>();
  return t ? t : go->AddComponent<LongPressEventTrigger>();
}

}  // namespace

// The two sound hooks serve all behaviours, not one instance; setting an empty function takes a
// hook away.
void LuaBehaviour::SetSoundIdReader(std::function<int(GameObject*)> reader) { SoundIdReader() = std::move(reader); }
void LuaBehaviour::SetSoundPlayer(std::function<void(engine::Object*, int, int)> player) {
  SoundPlayer() = std::move(player);
}

// ---- lifecycle ------------------------------------------------------------------

void LuaBehaviour::CallModule(const char* function, bool withObject) {
  // The module is the object's name at the moment of the call: CallModule
  // copies it into the function's dotted name before anything runs, so the
  // name is read in place.
  const std::string& module = gameObject()->name();
  if (withObject) {
    LuaManager::CallModule(module, function, gameObject());
  } else {
    LuaManager::CallModule(module, function);
  }
}

void LuaBehaviour::Awake() {
  // Set before the call, so that if the module's Awake leads to EndModuleNow, the module still
  // gets its OnDestroy.
  awoke_ = true;
  CallModule("Awake", true);
}
void LuaBehaviour::Start() { CallModule("Start", false); }
void LuaBehaviour::OnClick() { CallModule("OnClick", false); }

// Other messages go to the function named after the object and the message: "Refresh" sent to an
// object "Shop" calls Shop.Refresh. The result tells whether such a function was found, not
// whether it ran without error; with no script state or no such function it is false.
bool LuaBehaviour::ReceiveMessage(std::string_view name, const engine::MessageArgument& argument) {
  // "OnClick" is the behaviour's own lifecycle call: the script's OnClick is
  // called with no arguments, whatever the sender passed along.
  if (name == "OnClick") {
    OnClick();
    return true;
  }
  LuaManager* m = LuaManager::Find();
  lua::State* s = m ? m->state() : nullptr;
  if (!s) return false;
  std::string dotted = gameObject()->name();
  dotted.append(".").append(name);
  lua::LuaFunction fn = s->GetFunction(dotted);
  if (!fn) return false;
  // The argument is passed as an object or as a copied string; any other kind calls the function
  // with no arguments.
  if (auto* object = std::get_if<engine::Object*>(&argument)) fn.Invoke<void>(*object);
  else if (const std::string_view* text = engine::MessageText(argument)) fn.Invoke<void>(std::string(*text));
  else fn.Invoke<void>();
  return true;
}

// Ends the Lua module ahead of the component's own destruction, and at most once. A behaviour
// whose Awake has not run is left alone, since its module was never started. The widget bindings
// stay until OnDestroy.
void LuaBehaviour::EndModuleNow() {
  if (!awoke_ || moduleEnded_) return;
  moduleEnded_ = true;
  CallModule("OnDestroy", false);
}

void LuaBehaviour::OnDestroy() {
  // Marked before the call: the module may ask for its panel again from
  // there, and the panel manager then ends this (closing) panel's module at
  // once, which it must not hear a second time.
  if (!moduleEnded_) {
    moduleEnded_ = true;
    CallModule("OnDestroy", false);
  }
  // Cleared after the module's OnDestroy, so that the script can still work with its bindings
  // there.
  ClearClick();
  AfterTrigger = nullptr;
  afterTriggerFn_.Release();
  View::OnDestroy();
}

void LuaBehaviour::SetAfterTriggerFunction(const Fn& fn) {
  afterTriggerFn_ = fn;
  // An empty or released function switches the hook off instead of leaving a wrapper around
  // nothing.
  if (!fn.IsAlive()) {
    AfterTrigger = nullptr;
    return;
  }
  auto held = std::make_shared<lua::LuaFunction>(fn);
  AfterTrigger = [held](GameObject* w) { held->Invoke<void>(w); };
}

void LuaBehaviour::CallAfterTrigger(GameObject* go) {
  if (AfterTrigger) AfterTrigger(go);
}

// An id of 0 or more goes to the native player, and if the player or the audio manager is absent
// the click is silent. The Lua fallback runs just for a negative id, a missing reader or a null
// widget.
void LuaBehaviour::PlayClickSound(GameObject* go) {
  const int id = (go && SoundIdReader()) ? SoundIdReader()(go) : -1;
  if (id >= 0) {
    engine::Object* audio = core::AppFacade::Instance().GetManagerObject("AudioMgr");
    if (audio && SoundPlayer()) SoundPlayer()(audio, kSoundTypeSE, id);
    return;
  }
  LuaManager::CallModule("Audio", "PressButtonSound");
}

// ---- tables -----------------------------------------------------------------------

void LuaBehaviour::NoteBound(GameObject* go) {
  if (bound_.size() >= sweepAt_) {
    DropGoneWidgets();
    sweepAt_ = std::max<std::size_t>(64, bound_.size() * 2);
  }
  // A widget already noted keeps its entry, so binding it again does not bring the next sweep
  // closer.
  bound_.try_emplace(go->GetInstanceID(), go);
}

// A widget destroyed without RemoveClick would leave its functions and throttle held here for the
// behaviour's whole life. This releases them by key, as the object can no longer be asked for its
// id.
void LuaBehaviour::DropGoneWidgets() {
  for (auto it = bound_.begin(); it != bound_.end();) {
    if (it->second) {
      ++it;
      continue;
    }
    // Copied first, because the erase invalidates the iterator and the key is still needed for the
    // other tables.
    const Key key = it->first;
    it = bound_.erase(it);
    for (auto* table : {&longPressFuncs_, &upFuncs_, &downFuncs_, &valueChangeFuncs_}) ReleaseEntry(*table, key);
    if (auto d = delayFuns_.find(key); d != delayFuns_.end()) {
      DelayLuaFun* f = d->second;
      delayFuns_.erase(d);
      f->Release();
    }
  }
}

// Takes a throttle from the pool and makes it the widget's one entry. Its lastToggleTime is left
// as the previous owner had it: BindClick overwrites it, and short presses do not read it.
LuaBehaviour::ThrottleEntry LuaBehaviour::CreateDelayFun(GameObject* go, const Fn& fn, bool enableDelay) {
  NoteBound(go);
  DelayLuaFun* f = DelayLuaFun::Get();
  f->Func = fn;
  f->EnableDelay = enableDelay;
  const Key key = go->GetInstanceID();
  // Registrations remove the widget's binding first, so no entry is left;
  // should one be, it goes back to the pool rather than leak.
  if (auto it = delayFuns_.find(key); it != delayFuns_.end()) it->second->Release();
  delayFuns_[key] = f;
  return {f, f->generation()};
}

// Returns null for an empty function and then leaves the table as it is, so callers remove the old
// binding beforehand.
LuaBehaviour::SharedFn LuaBehaviour::Store(std::unordered_map<Key, SharedFn>& table, GameObject* go, const Fn& fn) {
  if (!fn.IsAlive()) return nullptr;
  NoteBound(go);
  const Key key = go->GetInstanceID();
  ReleaseEntry(table, key);
  // Table and record share this one object. Releasing it through the table therefore also makes it
  // dead for a listener that still holds the record.
  auto shared = std::make_shared<lua::LuaFunction>(fn);
  table[key] = shared;
  return shared;
}

void LuaBehaviour::ReleaseEntry(std::unordered_map<Key, SharedFn>& table, Key key) {
  auto it = table.find(key);
  if (it == table.end()) return;
  // Released explicitly, since erasing the entry would drop just one of the shared references and
  // the record could go on calling the function.
  if (it->second) it->second->Release();
  table.erase(it);
}

// Example: a toggle's handler binds its widget again at 10.0 s. The new throttle is stamped 10.0,
// so a change at 10.1 s is dropped; without the stamp it would pass. A widget left unbound has no
// entry and nothing happens.
void LuaBehaviour::RestartToggleWindow(GameObject* go) {
  if (!go) return;
  if (auto it = delayFuns_.find(go->GetInstanceID()); it != delayFuns_.end())
    it->second->lastToggleTime = DelayLuaFun::Now();
}

// ---- clicks -------------------------------------------------------------------------

void LuaBehaviour::BindClick(GameObject* go, const Fn& fn, const Table& self, const Table& extra, int arity,
                             bool enableDelay) {
  if (!Ref<GameObject>(go) || !Present(fn)) return;
  // A toggle's quiet period is its own: bound again, it keeps the one it
  // had. A widget bound anew starts with none, whatever toggle the pooled
  // throttle served before (a row of a list filled anew takes a throttle
  // that a row just tapped gave back).
  float toggleWindow = 0.0f;
  if (auto it = delayFuns_.find(go->GetInstanceID()); it != delayFuns_.end()) toggleWindow = it->second->lastToggleTime;
  // The window has to be read before this call, which gives the old throttle back to the pool and
  // erases its entry.
  RemoveClick(go);
  const ThrottleEntry t = CreateDelayFun(go, fn, enableDelay);
  t.fun->lastToggleTime = toggleWindow;
  auto rec = std::make_shared<ClickRecord>();
  rec->delayFun = Throttle{t.fun, t.generation};
  rec->widget = Ref<GameObject>(go);
  rec->behaviour = Ref<LuaBehaviour>(this);
  rec->selfTable = self;
  rec->paramTable = extra;
  rec->arity = arity;
  // A button takes precedence over a toggle on the same object, in the same order as in
  // RemoveClick.
  if (auto* button = go->GetComponent<engine::Button>()) {
    // The handler may bind or unbind this same widget, which removes the listener and its captured
    // pointer in mid-call. The local copy keeps the record alive until the handler returns.
    button->onClick.AddListener([rec] { auto keep = rec; keep->HandleClick(); });
  } else if (auto* toggle = go->GetComponent<engine::Toggle>()) {
    toggle->onValueChanged.AddListener([rec](bool on) { auto keep = rec; keep->HandleToggle(on); });
  }
}

void LuaBehaviour::AddClick(GameObject* go, const Fn& fn, bool enableDelay) {
  BindClick(go, fn, Table(), Table(), 1, enableDelay);
}
void LuaBehaviour::AddClick(GameObject* go, const Fn& fn, const Table& self, bool enableDelay) {
  BindClick(go, fn, self, Table(), 2, enableDelay);
}
void LuaBehaviour::AddClick(GameObject* go, const Fn& fn, const Table& self, const Table& extra, bool enableDelay) {
  BindClick(go, fn, self, extra, 3, enableDelay);
}

// The native form replaces the button's listeners but puts nothing in the tables. RemoveClick
// takes it off with the button's listeners, while ClearClick does not reach it.
void LuaBehaviour::AddClick(GameObject* go, Action action) {
  if (!Ref<GameObject>(go) || !action) return;
  auto* button = go->GetComponent<engine::Button>();
  if (!button) return;
  button->onClick.RemoveAllListeners();
  auto rec = std::make_shared<ActionClickRecord>();
  rec->action = std::move(action);
  rec->widget = Ref<GameObject>(go);
  rec->behaviour = Ref<LuaBehaviour>(this);
  button->onClick.AddListener([rec] { auto keep = rec; keep->HandleClick(); });
}

// ---- long presses -----------------------------------------------------------------------

// The long-press-only forms: a once-only press, or (with an interval) a
// repeating one.
void LuaBehaviour::BindLongOnly(GameObject* go, float delay, const float* interval, const Fn& fn) {
  if (!Ref<GameObject>(go) || !Present(fn)) return;
  // Clears click listeners as well, so a widget has either a click binding or a long-press binding
  // from here, not both.
  RemoveClick(go);
  auto rec = std::make_shared<RepeatLongClickRecord>();
  rec->fn = Store(longPressFuncs_, go, fn);
  rec->widget = Ref<GameObject>(go);
  rec->behaviour = Ref<LuaBehaviour>(this);
  LongPressEventTrigger* t = TriggerOf(go);
  if (interval) t->TimeInterval = *interval;
  t->TimeDelay = delay;
  t->IsRepeat = interval != nullptr;
  t->OnLongPress.AddListener([rec] { auto keep = rec; keep->HandleLongPress(); });
}

void LuaBehaviour::AddLongClick(GameObject* go, float delay, const Fn& fn) { BindLongOnly(go, delay, nullptr, fn); }

void LuaBehaviour::AddLongClick(GameObject* go, float delay, float interval, const Fn& fn) {
  BindLongOnly(go, delay, &interval, fn);
}

// Common path of the long-press forms with several functions. A null onDown means that the form
// has no press-down function, a null table that the functions get the widget alone; pressDelay
// decides whether the short press obeys the shared click window.
void LuaBehaviour::BindLongForms(GameObject* go, float delay, const float* interval, const Fn& onLong,
                                 const Fn& onPress, const Fn* onDown, const Fn& onUp, const Table* table,
                                 bool pressDelay) {
  if (!Ref<GameObject>(go)) return;
  // One usable function is enough. With none, the return comes before RemoveClick and the earlier
  // binding is kept.
  if (!Present(onLong) && !Present(onPress) && !Present(onUp) && !(onDown && Present(*onDown))) return;
  RemoveClick(go);
  auto rec = std::make_shared<LongClickRecord>();
  rec->onLongPress = Store(longPressFuncs_, go, onLong);
  rec->onUp = Store(upFuncs_, go, onUp);
  if (onDown) rec->onDown = Store(downFuncs_, go, *onDown);
  rec->widget = Ref<GameObject>(go);
  rec->hasTable = table != nullptr;
  if (table) rec->paramTable = *table;
  rec->behaviour = Ref<LuaBehaviour>(this);

  LongPressEventTrigger* t = TriggerOf(go);
  t->TimeDelay = delay;
  if (interval) t->TimeInterval = *interval;
  t->IsRepeat = interval != nullptr;

  // Added even when onLong is empty, because the record then still runs AfterTrigger. The
  // short-press listener below is added just when it has a function.
  t->OnLongPress.AddListener([rec] { auto keep = rec; keep->HandleLongPress(); });
  if (Present(onPress)) {
    const ThrottleEntry th = CreateDelayFun(go, onPress, pressDelay);
    auto press = std::make_shared<LongClickPressRecord>();
    press->delayFun = Throttle{th.fun, th.generation};
    press->owner = rec;
    press->behaviour = Ref<LuaBehaviour>(this);
    t->OnPress.AddListener([press] { auto keep = press; keep->HandlePress(); });
  }
  if (onDown) t->OnDown.AddListener([rec] { auto keep = rec; keep->HandleDown(); });
  t->OnUp.AddListener([rec] { auto keep = rec; keep->HandleUp(); });
}

void LuaBehaviour::AddLongClick(GameObject* go, float delay, const Fn& onLong, const Fn& onPress, const Fn& onUp,
                                const Table& table) {
  BindLongForms(go, delay, nullptr, onLong, onPress, nullptr, onUp, &table, true);
}
void LuaBehaviour::AddLongClick(GameObject* go, float delay, float interval, const Fn& onLong, const Fn& onPress,
                                const Fn& onUp, const Table& table) {
  BindLongForms(go, delay, &interval, onLong, onPress, nullptr, onUp, &table, true);
}
void LuaBehaviour::AddLongClick(GameObject* go, float delay, const Fn& onLong, const Fn& onPress, const Fn& onDown,
                                const Fn& onUp, const Table& table) {
  BindLongForms(go, delay, nullptr, onLong, onPress, &onDown, onUp, &table, true);
}
// The one form without a table, and the one where the caller can turn the short press's window
// off; the others pass true.
void LuaBehaviour::AddLongClick(GameObject* go, float delay, const Fn& onLong, const Fn& onPress, const Fn& onDown,
                                const Fn& onUp, bool enableDelay) {
  BindLongForms(go, delay, nullptr, onLong, onPress, &onDown, onUp, nullptr, enableDelay);
}

// ---- value changes ---------------------------------------------------------------------

void LuaBehaviour::AddValueChange(GameObject* go, const Fn& fn) {
  if (!Ref<GameObject>(go) || !Present(fn)) return;
  RemoveValueChange(go);
  auto rec = std::make_shared<ValueChangeRecord>();
  rec->widget = Ref<GameObject>(go);
  rec->fn = Store(valueChangeFuncs_, go, fn);
  rec->behaviour = Ref<LuaBehaviour>(this);
  if (auto* slider = go->GetComponent<engine::Slider>())
    slider->onValueChanged.AddListener([rec](float v) { auto keep = rec; keep->HandleValueChanged(v); });
}

// ---- removal --------------------------------------------------------------------------------

void LuaBehaviour::RemoveClick(GameObject* go) {
  // RemoveAllListeners empties the whole event, including listeners that were not added through
  // this class.
  if (!Ref<GameObject>(go)) return;
  if (auto* button = go->GetComponent<engine::Button>()) {
    button->onClick.RemoveAllListeners();
  } else if (auto* toggle = go->GetComponent<engine::Toggle>()) {
    toggle->onValueChanged.RemoveAllListeners();
  }
  if (auto* t = go->GetComponent<LongPressEventTrigger>()) {
    t->OnLongPress.RemoveAllListeners();
    t->OnDown.RemoveAllListeners();
    t->OnPress.RemoveAllListeners();
    t->OnUp.RemoveAllListeners();
  }
  const Key key = go->GetInstanceID();
  ReleaseEntry(longPressFuncs_, key);
  ReleaseEntry(upFuncs_, key);
  ReleaseEntry(downFuncs_, key);
  if (auto it = delayFuns_.find(key); it != delayFuns_.end()) {
    // The release raises the generation, so a record whose handler is running at this moment finds
    // its throttle gone. HandleToggle relies on this to notice that its widget was bound again.
    it->second->Release();
    delayFuns_.erase(it);
  }
}

void LuaBehaviour::RemoveValueChange(GameObject* go) {
  if (!Ref<GameObject>(go)) return;
  if (auto* slider = go->GetComponent<engine::Slider>()) slider->onValueChanged.RemoveAllListeners();
  ReleaseEntry(valueChangeFuncs_, go->GetInstanceID());
}

// Works from the tables alone and touches no widget, so it does not matter which widgets still
// exist. Script listeners stay attached, but their records now hold a stale throttle or a released
// function and call no script function.
void LuaBehaviour::ClearClick() {
  bound_.clear();
  for (auto& [key, f] : delayFuns_) f->Release();
  delayFuns_.clear();
  for (auto* table : {&longPressFuncs_, &upFuncs_, &downFuncs_, &valueChangeFuncs_}) {
    for (auto& [key, f] : *table)
      if (f) f->Release();
    table->clear();
  }
}

}  // namespace script
