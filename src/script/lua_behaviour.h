#pragma once
// The component that joins a UI object to the scripts. It forwards its own
// lifecycle to the functions "Awake", "Start", "OnClick" and "OnDestroy" of
// the global script table named like its object, and binds widget events
// (button clicks, toggle and slider changes, long presses) to script
// functions through small handler records. It holds every script function
// reference that its bindings use and releases them when a binding is
// removed or replaced and when it is destroyed.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "core/base.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/message_receiver.h"
#include "script/delay_lua_fun.h"
#include "lua/stack.h"

namespace script {

class LuaBehaviour : public core::View, public engine::MessageReceiver {
 public:
  using Fn = lua::LuaFunction;
  using Table = lua::LuaTable;
  // A function reference shared between the behaviour's table (which owns
  // and releases it) and the handler records (which test it before a call).
  using SharedFn = std::shared_ptr<lua::LuaFunction>;
  using Action = std::function<void(engine::GameObject*)>;

  // Sound type of click sounds (the audio layer's SE).
  static constexpr int kSoundTypeSE = 1;
  static constexpr int kNativeClickSound = 201;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  // The object was sent the message "OnClick".
  void OnClick();
  // A message sent to the object by name (a tween's finish message):
  // "OnClick" runs the lifecycle call OnClick (no arguments); any other name
  // the function of that name of the object's script table, given the
  // sender, taken only when the table has one.
  bool ReceiveMessage(std::string_view name, const engine::MessageArgument& argument) override;

  // AddClick forms 1 to 6 (flag on where not given) and the native form 7.
  void AddClick(engine::GameObject* go, const Fn& fn, bool enableDelay = true);
  void AddClick(engine::GameObject* go, const Fn& fn, const Table& self, bool enableDelay = true);
  void AddClick(engine::GameObject* go, const Fn& fn, const Table& self, const Table& extra, bool enableDelay = true);
  void AddClick(engine::GameObject* go, Action action);

  // AddLongClick forms 1 to 6.
  void AddLongClick(engine::GameObject* go, float delay, const Fn& fn);
  void AddLongClick(engine::GameObject* go, float delay, float interval, const Fn& fn);
  void AddLongClick(engine::GameObject* go, float delay, const Fn& onLong, const Fn& onPress, const Fn& onUp,
                    const Table& table);
  void AddLongClick(engine::GameObject* go, float delay, float interval, const Fn& onLong, const Fn& onPress,
                    const Fn& onUp, const Table& table);
  void AddLongClick(engine::GameObject* go, float delay, const Fn& onLong, const Fn& onPress, const Fn& onDown,
                    const Fn& onUp, const Table& table);
  void AddLongClick(engine::GameObject* go, float delay, const Fn& onLong, const Fn& onPress, const Fn& onDown,
                    const Fn& onUp, bool enableDelay);

  void AddValueChange(engine::GameObject* go, const Fn& fn);
  void RemoveClick(engine::GameObject* go);
  void RemoveValueChange(engine::GameObject* go);
  void ClearClick();

  // Called with the widget after each handled event; may be empty.
  Action AfterTrigger;
  // The script-facing side of AfterTrigger: a script function assigned to it
  // (kept so that scripts read back what they set).
  void SetAfterTriggerFunction(const Fn& fn);
  const Fn& afterTriggerFunction() const { return afterTriggerFn_; }

  // ---- wiring of the click sound (set at start-up by the audio layer) ----
  // The widget's SoundID, or -1 when it carries none.
  static void SetSoundIdReader(std::function<int(engine::GameObject*)> reader);
  // Plays a sound id of a type through the manager registered as "AudioMgr".
  static void SetSoundPlayer(std::function<void(engine::Object* audioMgr, int soundType, int soundId)> player);

  // Sizes of the tables (tests).
  std::size_t delayFunCount() const { return delayFuns_.size(); }
  std::size_t functionCount() const {
    return longPressFuncs_.size() + upFuncs_.size() + downFuncs_.size() + valueChangeFuncs_.size();
  }

  // The object is going (its destruction waits for the end of the frame)
  // and another object of its name is about to wake: the script table hears
  // this one's "OnDestroy" now, before the newcomer's "Awake", and not again
  // when the destruction comes. Nothing for a behaviour that has not woken
  // or whose table was told already.
  void EndModuleNow();

  // Private operations, visible to the handler records.
  void PlayClickSound(engine::GameObject* go);
  void CallAfterTrigger(engine::GameObject* go);
  // Starts the toggle quiet period on the throttle the widget holds now.
  void RestartToggleWindow(engine::GameObject* go);

 private:
  using Key = std::int64_t;  // the widget's instance id: identity, never reused
  struct ThrottleEntry {
    DelayLuaFun* fun;
    unsigned generation;
  };
  ThrottleEntry CreateDelayFun(engine::GameObject* go, const Fn& fn, bool enableDelay);
  SharedFn Store(std::unordered_map<Key, SharedFn>& table, engine::GameObject* go, const Fn& fn);
  static void ReleaseEntry(std::unordered_map<Key, SharedFn>& table, Key key);
  void CallModule(const char* function, bool withObject);
  void BindClick(engine::GameObject* go, const Fn& fn, const Table& self, const Table& extra, int arity,
                 bool enableDelay);
  void BindLongOnly(engine::GameObject* go, float delay, const float* interval, const Fn& fn);
  void BindLongForms(engine::GameObject* go, float delay, const float* interval, const Fn& onLong,
                     const Fn& onPress, const Fn* onDown, const Fn& onUp, const Table* table, bool pressDelay);

  // Forgets what the bindings of widgets that are gone hold (a list's rows
  // destroyed while the panel stays open). The sweep comes with a binding,
  // once the widgets known have doubled in number since the last one.
  void NoteBound(engine::GameObject* go);
  void DropGoneWidgets();

  std::unordered_map<Key, DelayLuaFun*> delayFuns_;
  std::unordered_map<Key, SharedFn> longPressFuncs_;
  std::unordered_map<Key, SharedFn> upFuncs_;
  std::unordered_map<Key, SharedFn> downFuncs_;
  std::unordered_map<Key, SharedFn> valueChangeFuncs_;
  // Every widget with an entry in the tables above (or had one).
  std::unordered_map<Key, engine::Ref<engine::GameObject>> bound_;
  std::size_t sweepAt_ = 64;
  Fn afterTriggerFn_;
  bool awoke_ = false;
  bool moduleEnded_ = false;
};

}  // namespace script
