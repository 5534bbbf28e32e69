/*
 * Answers script calls by passing them to a facade manager, an upper layer or an engine service.
 * The layer pointers are fetched again on each call and tested for null, so a layer may be
 * registered after the scripts have started. Both kinds of time point go through RegisterPoint,
 * which turns a relative frame count into an absolute frame. OnCallLuaFunc and OnJsonCallFunc go
 * the other way, into a function the script handed over, and let its error travel back as a C++
 * exception.
 */
#include "script/lua_helper.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "core/facade.h"
#include "core/game_manager.h"
#include "core/input_manager.h"
#include "core/timers/script_timer.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "lua/bind.h"
#include "script/lua_manager.h"
#include "script/panel_manager.h"
#include "util/wordfilter/bad_word_filter_manager.h"

namespace script {
namespace {

engine::Object* Lookup(const char* name) { return core::AppFacade::Instance().GetManagerObject(name); }

template <class T>
T* LookupAs(const char* name) {
  // Null means either that nothing is registered under the name or that the object is of another
  // type; callers cannot tell the two apart.
  return dynamic_cast<T*>(Lookup(name));
}

// Adds n to the current frame of the chosen clock and registers the sum with the named timer
// module. With the clock at 1000 and n = 30 the point is registered for frame 1030. Failures end
// in a log line and 0, so no std::exception from here reaches the script call.
std::uint64_t RegisterPoint(const char* module, bool scalable, std::int32_t n) {
  core::GameManager* gm = LuaHelper::GetGameManager();
  if (!gm) {
    engine::Debug::LogError(std::string("[LuaHelper] no GameManager to register a time point on ") + module);
    return 0;
  }
  try {
    // The clock has to match the module: the scalable timer goes with the battle logic frame, the
    // normal one with the plain logic frame.
    const std::int32_t now = scalable ? gm->GetBattleLogicFrame() : gm->GetLogicFrame();
    // Signed 32-bit sum, widened with its sign.
    const std::int32_t sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(now) + static_cast<std::uint32_t>(n));
    auto* timer = dynamic_cast<core::ScriptTimer*>(gm->FindGameModule(module));
    if (!timer) {
      engine::Debug::LogError(std::string("[LuaHelper] no script timer module ") + module);
      return 0;
    }
    // Widening through int64 keeps the sign, so a negative sum becomes a very large frame number:
    // frame 100 with n = -150 gives -50, registered as 18446744073709551566.
    return timer->Register(static_cast<std::uint64_t>(static_cast<std::int64_t>(sum)));
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("[LuaHelper] time point on ") + module + ": " + e.what());
    return 0;
  }
}

}  // namespace

engine::Object* LuaHelper::GetAudioManager() { return Lookup("AudioMgr"); }
engine::Object* LuaHelper::GetPushManager() { return Lookup("PushMgr"); }
engine::Object* LuaHelper::GetLoginManager() { return Lookup("LoginManager"); }
core::GameManager* LuaHelper::GetGameManager() { return LookupAs<core::GameManager>("GameManager"); }
// Uses the registered manager if there is one; otherwise the SDK layer is asked to add it, so a
// plain query can create the object.
engine::Object* LuaHelper::GetVaskShareManager() {
  if (engine::Object* o = Lookup("VaskShareManager")) return o;
  ISdkLayer* sdk = GetUpperLayers().sdk;
  return sdk ? sdk->AddVaskShareManager() : nullptr;
}
LuaManager* LuaHelper::GetLuaManager() { return LookupAs<LuaManager>("LuaManager"); }
engine::Object* LuaHelper::GetDownloadManager() { return Lookup("DownloadManager"); }
// The facade key is "UserInput", unlike the type's name.
core::InputManager* LuaHelper::GetInputManager() { return LookupAs<core::InputManager>("UserInput"); }

// Comes from the panel manager's own accessor, not from a facade lookup.
PanelManager* LuaHelper::GetPanelManager() { return PanelManager::GetInst(); }
ScriptObject LuaHelper::GetMe() {
  IStateLayer* state = GetUpperLayers().state;
  return state ? state->Me() : ScriptObject{};
}
ScriptObject LuaHelper::GetMyGuild() {
  IStateLayer* state = GetUpperLayers().state;
  return state ? state->MyGuild() : ScriptObject{};
}

std::optional<std::string> LuaHelper::GetServerNameByID(int id) {
  ILaunchConfigLayer* config = GetUpperLayers().launchConfig;
  return config ? config->ServerNameById(id) : std::nullopt;
}

// A missing launch layer is thrown as an error so that it shares the catch below with a failed
// read. Both give an empty string, and only the log tells them from an empty file.
std::string LuaHelper::GetServerDebugFileContent() {
  try {
    ILaunchLayer* launch = GetUpperLayers().launch;
    if (!launch) throw std::runtime_error("the launch configuration is not loaded");
    return launch->DebugFileContent();
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("[LuaHelper] GetServerDebugFileContent: ") + e.what());
    return {};
  }
}

// Server time in milliseconds; 0 means that no state layer is registered.
std::uint64_t LuaHelper::GetTickCount() {
  IStateLayer* state = GetUpperLayers().state;
  return state ? state->ServerTimeMs() : 0;
}
// Whole seconds, rounded down: 1999 ms gives 1.
std::uint64_t LuaHelper::GetCurTime() { return GetTickCount() / 1000; }
std::uint64_t LuaHelper::GetCurLocalTime() {
  IStateLayer* state = GetUpperLayers().state;
  return (state ? state->ServerLocalTimeMs() : 0) / 1000;
}

std::uint64_t LuaHelper::RegisterNormalTimePoint(std::int32_t n) { return RegisterPoint("NormalScriptTimer", false, n); }
std::uint64_t LuaHelper::RegisterScalableTimePoint(std::int32_t n) {
  return RegisterPoint("ScalableScriptTimer", true, n);
}
// The callback is registered on the ScriptTimer class, not on one timer object, so no game manager
// is needed at this point.
void LuaHelper::RegesiterTimerCallBack(std::function<void(std::uint64_t, bool)> callback) {
  core::ScriptTimer::RegisterOnTimeCallback(std::move(callback));
}

void LuaHelper::SetReconnectSilentModel(bool on) {
  if (IUiLayer* ui = GetUpperLayers().ui) ui->SetReconnectSilentMode(on);
  // Written even when no UI layer took the setting.
  engine::Debug::Log(std::string("设置重连静默模式") + (on ? "True" : "False"));
}
void LuaHelper::SetReconnectForceSilentModel(bool on) {
  if (IUiLayer* ui = GetUpperLayers().ui) ui->SetReconnectForceSilentMode(on);
}
// Without an SDK layer nothing happens, and fn gets no call to report it.
void LuaHelper::PayItem(const std::string& item, const lua::LuaFunction& fn) {
  if (ISdkLayer* sdk = GetUpperLayers().sdk) sdk->Pay(item, fn);
}
void LuaHelper::SetAutoDefineEvent(const std::string& name, const std::string& data) {
  if (ISdkLayer* sdk = GetUpperLayers().sdk) sdk->LogEvents(name, data);
}
void LuaHelper::CompleteTutorial() {
  if (ISdkLayer* sdk = GetUpperLayers().sdk) sdk->CompleteTutorial();
}
void LuaHelper::ChangeLanguage(const std::string& language) {
  if (ISdkLayer* sdk = GetUpperLayers().sdk) sdk->ChangeLanguage(language);
}
bool LuaHelper::IsSupporThirdPay() {
  ISdkLayer* sdk = GetUpperLayers().sdk;
  return sdk && sdk->SupportThirdPay();
}
bool LuaHelper::IsSupportWebActivity() {
  ISdkLayer* sdk = GetUpperLayers().sdk;
  return sdk && sdk->SupportWebActivity();
}
bool LuaHelper::HasFilterWord(const std::string& text) {
  return util::BadWordFilterManager::Instance().HasFilterWord(text);
}
std::string LuaHelper::FilterWord(const std::string& text, const std::string& replacement) {
  return util::BadWordFilterManager::Instance().Filter(text, replacement);
}
// A name is refused, not masked: one hit in either check is enough, and FilterWord plays no part.
bool LuaHelper::IsValidName(const std::string& name) {
  // The code-range test comes first.
  if (util::BadWordFilterManager::Instance().HasNontext(name)) return false;
  if (HasFilterWord(name)) return false;
  return true;
}
std::string LuaHelper::GetSystemLanguageName() { return engine::Application::systemLanguage(); }
std::string LuaHelper::GetNowCSLanguage() {
  IConfigLayer* config = GetUpperLayers().config;
  return config ? config->NowCSLanguage() : std::string();
}
std::vector<std::string> LuaHelper::GetCSLangTypeList() {
  IConfigLayer* config = GetUpperLayers().config;
  return config ? config->CSLangTypeList() : std::vector<std::string>{};
}
bool LuaHelper::IsIOSSPMode() {
  ILaunchLayer* launch = GetUpperLayers().launch;
  return launch && launch->IsIOSSPMode();
}
void LuaHelper::ShowLogForGM() { lua::NoteStubCall("ClientFramework.LuaHelper.ShowLogForGM"); }

namespace {

// Calls a script's function with one text, as a call from that script would:
// an error it raises is not logged here but raised again (by the binding) in
// the script that called the facade, with the function's own message.
void CallPassingErrorsOn(const lua::LuaFunction& fn, const std::string& text) {
  // The call runs on the state that the function itself belongs to; without one there is nothing
  // to call.
  lua_State* L = fn.state();
  if (!L) return;
  // Stack depth before the call, to which the error path returns.
  const int base = lua_gettop(L);
  fn.Push(L);
  // The length is passed explicitly, so text with NUL bytes arrives whole.
  lua_pushlstring(L, text.data(), text.size());
  // lua_pcall removes the function and its argument in either case. With no results requested,
  // success leaves the stack at base and needs no cleanup.
  if (lua_pcall(L, 1, 0, 0) == 0) return;
  std::size_t n = 0;
  const char* m = lua_tolstring(L, -1, &n);
  // Copied before the stack is cut back: m points into a Lua string that may be collected once it
  // is off the stack. m is null for error objects such as tables, which have no text form here.
  std::string message = m ? std::string(m, n) : std::string("(error object is not a string)");
  lua_settop(L, base);
  throw std::runtime_error(message);
}

}  // namespace

// A dead function is skipped and only the size is logged. If the function raises an error, the
// exception leaves before the log line is reached.
void LuaHelper::OnCallLuaFunc(const std::string& bytes, const lua::LuaFunction& fn) {
  if (fn.IsAlive()) CallPassingErrorsOn(fn, bytes);
  engine::Debug::LogWarning("OnCallLuaFunc length:>>" + std::to_string(bytes.size()));
}

void LuaHelper::OnJsonCallFunc(const std::string& text, const lua::LuaFunction& fn) {
  if (fn.IsAlive()) CallPassingErrorsOn(fn, text);
}

}  // namespace script
