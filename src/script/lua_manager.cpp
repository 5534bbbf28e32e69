/*
 * Owns the script state from start to shutdown. InitStart builds loader and state, runs the
 * binders, the preamble and Main.lua, calls Main, and attaches the frame looper only when all of
 * that succeeded. The run, require and call methods then work on the state and do nothing useful
 * without one. Close takes everything down in an order that releases users before what they use.
 * Binders and the switch source are process-wide and are read at start, so they must be set before
 * InitStart to count.
 */
#include "script/lua_manager.h"

#include <exception>

#include "core/facade.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "script/lua_bindings.h"
#include "script/components.h"
#include "script/lua_looper_component.h"
#include "script/util.h"

namespace script {
namespace {

// A function-local static is built on first use, so registrations made during static
// initialization do not depend on the order of source files.
std::function<PreambleSwitches()>& SwitchSource() {
  static std::function<PreambleSwitches()> s;
  return s;
}
std::vector<LuaManager::Binder>& Binders() {
  static std::vector<LuaManager::Binder> b;
  return b;
}
std::vector<LuaManager::Binder>& ProbeBinders() {
  static std::vector<LuaManager::Binder> b;
  return b;
}

// The loader of the probe module: binds the probe members into its state.
int OpenProbeBindings(lua_State* L) {
  lua::State* s = lua::State::From(L);
  // Raised before any C++ object with a destructor exists, as luaL_error does not return.
  if (!s) return luaL_error(L, "%s: not a state of the client", LuaManager::kProbeModule);
  bool failed = false;
  {
    // The inner block ends the lifetime of frame and error before lua_error is called. That call
    // may leave by a long jump, which would skip their destructors, so the message is handed over
    // on the Lua stack and only a plain flag survives.
    const lua::NativeFrame frame;  // the binders are native code
    std::string error;
    try {
      // The first binder that throws ends the loop; what earlier ones bound stays in the state.
      for (const LuaManager::Binder& b : ProbeBinders()) b(*s);
    } catch (const std::exception& e) {
      error = std::string(LuaManager::kProbeModule) + ": " + e.what();
    }
    if (!error.empty()) {
      lua_pushlstring(L, error.data(), error.size());
      failed = true;
    }
  }
  if (failed) return lua_error(L);
  // The value require returns for the module.
  lua_pushboolean(L, 1);
  return 1;
}

}  // namespace

LuaManager::~LuaManager() { Close(); }

void LuaManager::SetSwitchSource(std::function<PreambleSwitches()> source) { SwitchSource() = std::move(source); }
void LuaManager::AddBinder(Binder binder) { Binders().push_back(std::move(binder)); }
void LuaManager::AddProbeBinder(Binder binder) { ProbeBinders().push_back(std::move(binder)); }

// Puts the opener into package.preload, so the probe members are bound only when a script requires
// the module. The stack is left as it was found, also when package or preload is not a table.
void LuaManager::OfferProbeBindings(lua::State& s) {
  lua_State* L = s.L();
  if (!L) return;
  lua_getglobal(L, "package");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_getfield(L, -1, "preload");
  if (lua_istable(L, -1)) {
    lua_pushcfunction(L, &OpenProbeBindings);
    lua_setfield(L, -2, kProbeModule);
  }
  // Removes package and the preload value, whatever type that had; lua_setfield has already taken
  // the function.
  lua_pop(L, 2);
}

// Writes one global assignment per line. GM_GAMECLIENT is written either way and is true only for
// a flag of exactly 1, so 2 gives false. INTERNAL_PAY and GAMECENTER_OPEN are left out when off,
// and this chunk then leaves them unset.
std::string LuaManager::BuildPreamble(const PreambleSwitches& s) {
  std::string text;
  auto line = [&](const char* l) {
    text += l;
    text += '\n';
  };
  line("MODULE_GAMECLIENT = true");
  line("ENABLE_MULITYLANGUAGE = true");
  line("ENABLE_MULITYLANGUAGE_NEW = true");
  line("USE_NEW_CHANNEL = true");
  line("USE_NEW_REIVEW_MODE = true");
  line(s.gmViewFlag == 1 ? "GM_GAMECLIENT = true" : "GM_GAMECLIENT = false");
  if (s.internalPay) line("INTERNAL_PAY = true");
  line("GAMECLIENT_OVERSEA = true");
  line("OVERSEA_NEW = true");
  line("GAMECENTER_NEWCLIENTMARK = true");
  if (s.giftCenterActivityOpen) line("GAMECENTER_OPEN = true");
  line("GAMECLIENT_WINDOWS = false");
  return text;
}

bool LuaManager::InitStart() {
  // A start that failed part-way left its state open: end it before a new
  // one is built, so no state, looper or reference of the old one lingers.
  if (state_ || loader_ || looper_) Close();
  startOk_ = StartSequence();
  if (!startOk_) engine::Debug::LogError("[LuaManager] InitStart did not complete; see the script error above");
  return startOk_;
}

bool LuaManager::StartSequence() {
  RegisterComponents();
  // The loader comes first: the state reads every file through it.
  loader_ = std::make_unique<LuaLoader>();
  // The state opens pb, sproto.core, protobuf.c, lpeg, bit, socket.core and
  // the two JSON modules, and starts its script-side routines.
  state_ = std::make_unique<lua::State>();
  lua::State& s = *state_;
  LuaLoader* loader = loader_.get();
  // The lambda holds a plain pointer to the loader, so the loader must outlive the state; Close
  // resets them in that order.
  s.SetFileLoader([loader](const std::string& name) { return loader->ReadFile(name); });
  BindScriptBridge(s);
  for (const Binder& b : Binders()) {
    // Caught per binder, so one failure is logged and the rest still run.
    try {
      b(s);
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("[LuaManager] binding failed: ") + e.what());
    }
  }
  s.AddSearchPath(Util::DataPath() + "lua");

  // Asked on every start, so changed switches take effect at the next InitStart. Without a source
  // the defaults apply.
  const PreambleSwitches switches = SwitchSource() ? SwitchSource()() : PreambleSwitches{};
  // Must run before Main.lua, whose top-level code can then already read these globals.
  if (!s.DoString(BuildPreamble(switches), "LuaState")) return false;
  if (!s.DoFile("Main.lua")) return false;
  {
    lua::LuaFunction main = s.GetFunction("Main");
    if (!main) {
      engine::Debug::LogError("[LuaManager] Main.lua defines no global function Main");
      return false;
    }
    if (!main.Invoke()) return false;
  }  // the reference to Main is released here
  AttachLooper();
  return true;
}

// Reuses the component that an earlier Close left on the object, so restarts do not pile up
// loopers.
void LuaManager::AttachLooper() {
  auto* looper = gameObject()->GetComponent<LuaLooperComponent>();
  if (!looper) looper = gameObject()->AddComponent<LuaLooperComponent>();
  looper->SetState(*state_);
  looper_ = engine::Ref<LuaLooperComponent>(looper);
}

// May run more than once, from InitStart, OnDestroy and the destructor: each step accepts that its
// part is already gone.
void LuaManager::Close() {
  // The looper's frame hooks end first; the component itself stays on the
  // object for the next start.
  if (looper_) looper_->Stop();
  looper_.reset();
  // A reference into the state, so it is dropped while the state is still open.
  profiler_ = lua::LuaTable();
  if (state_) state_->Close();
  state_.reset();
  loader_.reset();
  startOk_ = false;
}

void LuaManager::OnDestroy() { Close(); }

LuaManager* LuaManager::Find() {
  return core::AppFacade::Instance().FindManager<LuaManager>("LuaManager");
}

// False means either no state or a script that failed; only the first is logged here.
bool LuaManager::RunFile(const std::string& file) {
  lua::State* s = state();
  if (!s) {
    engine::Debug::LogError("[LuaManager] DoFile(" + file + ") without a running script state");
    return false;
  }
  return s->DoFile(file);
}

bool LuaManager::DoFile(std::string_view file) { return RunFile(std::string(file)); }

void LuaManager::DoString(std::string_view chunk) {
  if (lua::State* s = state()) s->DoString(chunk, "LuaState");
}

std::optional<lua::Value> LuaManager::Require(const std::string& name) {
  lua::State* s = state();
  if (!s) {
    engine::Debug::LogError("[LuaManager] Require(" + name + ") without a running script state");
    return std::nullopt;
  }
  return s->Require(name);
}

// Unlike RunFile and Require, a missing state is not logged; the caller just gets nothing.
std::optional<lua::Values> LuaManager::CallFunction(std::string_view name,
                                                                const std::vector<lua::Value>& args) {
  lua::State* s = state();
  if (!s) return std::nullopt;
  // The looked-up reference lives only for this call.
  return s->CallWith(name, args);
}

// Joins the parts into one dotted name, "Game" and "OnStart" into "Game.OnStart", and discards the
// results.
void LuaManager::CallMethod(std::string_view module, std::string_view func) {
  std::string name;
  name.reserve(module.size() + 1 + func.size());
  name.append(module).append(".").append(func);
  CallFunction(name, {});
}

void LuaManager::LuaGC() {
  if (lua::State* s = state()) s->Collect();
}

void LuaManager::AttachProfiler() {
  if (profiler_) return;
  auto mod = Require(kProfilerModule);
  if (!mod) return;
  lua::LuaTable t = mod->AsTable();
  if (!t) {
    engine::Debug::LogError(std::string("[LuaManager] module ") + kProfilerModule + " is not a table");
    return;
  }
  // Kept before start is called, so DetachProfiler can still reach the module if start is absent
  // or fails.
  profiler_ = t;
  lua::LuaFunction start = profiler_.Get<lua::LuaFunction>("start");
  // The module table goes in as first argument, as in the script call profiler:start().
  if (start) start.Invoke(profiler_);
}

void LuaManager::DetachProfiler() {
  if (!profiler_) return;
  lua::LuaFunction stop = profiler_.Get<lua::LuaFunction>("stop");
  if (stop) stop.Invoke(profiler_);
  profiler_.Release();
}

namespace {
// The preamble switches.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "script::LuaManager", engine::reset_rank::kScript, [] {
      // With an empty source the next start falls back to the default switches.
      LuaManager::SetSwitchSource({});
      // The binders are the installs' (OncePerWorld): they add them again.
      Binders().clear();
      ProbeBinders().clear();
    }};
}  // namespace

}  // namespace script
