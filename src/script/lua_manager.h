#pragma once
// The manager of the client's one Lua state ("LuaManager" in the facade).
// InitStart creates the loader and the state (with its native libraries),
// binds the client's classes, adds the data folder's "lua" search path,
// defines the feature globals, runs "Main.lua" and its `Main`, and attaches
// the per-frame looper. Afterwards it runs files and text, requires modules
// and calls script functions by dotted name. Script errors are logged with
// their traceback and never leave this class as exceptions.
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base.h"
#include "core/services.h"
#include "lua/state.h"
#include "script/lua_loader.h"
#include "script/lua_looper_component.h"

namespace script {

// The debug configuration's switches that shape the preamble.
struct PreambleSwitches {
  int gmViewFlag = 0;
  bool internalPay = false;
  bool giftCenterActivityOpen = false;
};

class LuaManager : public core::Manager, public core::ILuaManager {
 public:
  using Binder = std::function<void(lua::State&)>;

  ~LuaManager() override;

  // ILuaManager
  bool InitStart() override;
  void Close() override;
  bool DoFile(std::string_view file) override;
  void DoString(std::string_view chunk) override;
  void CallMethod(std::string_view module, std::string_view func) override;

  // True when the last InitStart ran to its end.
  bool startOk() const { return startOk_; }
  bool isOpen() const { return state_ && state_->IsOpen(); }
  lua::State* state() const { return isOpen() ? state_.get() : nullptr; }
  LuaLoader* loader() const { return loader_.get(); }

  // Runs the file; false when it is missing or failed (logged).
  bool RunFile(const std::string& file);
  std::optional<lua::Value> Require(const std::string& name);
  // Calls the dotted global function: nothing when no state runs or the
  // function does not exist (nothing logged) or it raised an error (logged).
  std::optional<lua::Values> CallFunction(std::string_view name, const std::vector<lua::Value>& args);
  template <class... A>
  std::optional<lua::Values> CallFunctionArgs(std::string_view name, A&&... args) {
    lua::State* s = state();
    if (!s) return std::nullopt;
    return s->Call(name, std::forward<A>(args)...);
  }
  void LuaGC();
  void AttachProfiler();
  void DetachProfiler();

  void OnDestroy() override;

  // The manager registered as "LuaManager", or null.
  static LuaManager* Find();
  // Util.CallMethod with typed arguments: module.function(args...). The
  // dotted name is built on the stack, so a call allocates nothing itself.
  template <class... A>
  static std::optional<lua::Values> CallModule(std::string_view module, std::string_view function,
                                                           A&&... args) {
    LuaManager* m = Find();
    if (!m || !m->state()) return std::nullopt;
    char buf[160];
    const std::size_t n = module.size() + 1 + function.size();
    if (n <= sizeof buf) {
      std::memcpy(buf, module.data(), module.size());
      buf[module.size()] = '.';
      std::memcpy(buf + module.size() + 1, function.data(), function.size());
      return m->CallFunctionArgs(std::string_view(buf, n), std::forward<A>(args)...);
    }
    std::string name;
    name.append(module).append(".").append(function);
    return m->CallFunctionArgs(name, std::forward<A>(args)...);
  }

  // The preamble of feature globals for the given switches.
  static std::string BuildPreamble(const PreambleSwitches& switches);
  // Where the switches come from (the debug configuration, wired at
  // start-up); without a source every switch is off.
  static void SetSwitchSource(std::function<PreambleSwitches()> source);
  // Bindings of the client's classes run on every new state, in the order
  // they were added (the script bridge adds its own first).
  static void AddBinder(Binder binder);
  // Members that only probes and tests read (what a mesh holds, a capture
  // written to a file): never bound on their own. OfferProbeBindings makes
  // require(kProbeModule) bind them into that state; the client offers it
  // to the probe of a --lua run, so the shipped scripts never see them.
  static void AddProbeBinder(Binder binder);
  static void OfferProbeBindings(lua::State& s);
  static constexpr const char* kProbeModule = "probe_bindings";
  // The name of the profiler module that AttachProfiler requires.
  static constexpr const char* kProfilerModule = "profiler";

 private:
  bool StartSequence();
  void AttachLooper();

  std::unique_ptr<LuaLoader> loader_;
  std::unique_ptr<lua::State> state_;
  engine::Ref<LuaLooperComponent> looper_;
  lua::LuaTable profiler_;
  bool startOk_ = false;
};

}  // namespace script
