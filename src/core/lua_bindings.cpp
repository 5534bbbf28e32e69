/*
 * Publishes the core's constants, managers, messages, modules and pools to the script state.
 * RegisterCoreBindings runs three groups of class descriptions, mostly thin lambdas that adapt C++
 * signatures to what scripts can pass. Script functions that must outlive the binding call are
 * moved into C++ closures, which the thread manager, game manager or pool controller then receives
 * as ordinary callbacks. Reports from background threads take a detour through the main thread
 * before they touch a script function.
 */
#include "core/lua_bindings.h"

#include <string>

#include "core/app_const.h"
#include "core/base.h"
#include "core/game_manager.h"
#include "core/input_manager.h"
#include "core/pools/pool_module.h"
#include "core/thread_manager.h"
#include "lua/bind.h"
#include "lua/ref.h"

namespace core {

namespace {

// A release callback made from a script function (optionally with its table
// as receiver), handed to PoolCtrl.SetReleaseFunc.
struct ScriptReleaseFunc {
  // Empty when the record was made from a missing script function, since MakeRelease then returns
  // null.
  PoolCtrl::ReleaseFunc fn;
};

// Wraps a script function as a pool release callback. The closure owns both the function and the
// optional table, so they stay referenced as long as the callback is kept. With a table t the
// script is called as f(t, go), like a method; without one, or with an empty table reference, as
// f(go).
PoolCtrl::ReleaseFunc MakeRelease(lua::LuaFunction f, std::optional<lua::LuaTable> self) {
  if (!f) return nullptr;
  return [f = std::move(f), self = std::move(self)](engine::GameObject* go) -> bool {
    std::optional<bool> r;
    if (self && *self) {
      r = f.Invoke<bool>(*self, go);
    } else {
      r = f.Invoke<bool>(go);
    }
    // A call that yields no boolean counts as false.
    return r.value_or(false);
  };
}

// Values read through lambdas have no setter here. The fixed texts are turned into std::string for
// the script side, and the three build switches come from ScriptValue, which holds the numbers the
// scripts expect. The four settings are bound by the address of the variable, so a read gives its
// current value and not one captured at binding time.
void BindAppConst(lua_State* L) {
  using A = AppConst;
  lua::Class<AppConst>(L, "ClientFramework.AppConst")
      .Constructor<>()
      .StaticProperty("DebugMode", [] { return A::ScriptValue::DebugMode; })
      .StaticProperty("LuaByteMode", [] { return A::ScriptValue::LuaByteMode; })
      .StaticProperty("LuaBundleMode", [] { return A::ScriptValue::LuaBundleMode; })
      .StaticProperty("TimerInterval", [] { return A::TimerInterval; })
      .StaticProperty("GameFrameRate", [] { return A::GameFrameRate; })
      .StaticProperty("AppName", [] { return std::string(A::AppName); })
      .StaticProperty("LuaTempDir", [] { return std::string(A::LuaTempDir); })
      .StaticProperty("AppPrefix", [] { return std::string(A::AppPrefix); })
      .StaticProperty("ExtName", [] { return std::string(A::ExtName); })
      .StaticProperty("AssetDir", [] { return std::string(A::AssetDir); })
      .StaticProperty("WebUrl", [] { return std::string(A::WebUrl); })
      .StaticProperty("ABZipFileName", [] { return std::string(A::ABZipFileName); })
      .StaticProperty("ClientVersionName", [] { return std::string(A::ClientVersionName); })
      .StaticProperty("FilesSizeName", [] { return std::string(A::FilesSizeName); })
      .StaticProperty("FilesTextVerifyName", [] { return std::string(A::FilesTextVerifyName); })
      .StaticProperty("FilesMD5Name", [] { return std::string(A::FilesMD5Name); })
      .StaticProperty("VersionCodeOrBuildNumber", [] { return std::string(A::VersionCodeOrBuildNumber); })
      .StaticProperty("ZipInfoFileName", [] { return std::string(A::ZipInfoFileName); })
      .StaticProperty("IsMiniClient", [] { return std::string(A::IsMiniClient); })
      .StaticProperty("DecryptKey", [] { return std::string(A::DecryptKey); })
      .StaticProperty("Online", [] { return A::Online; })
      .StaticProperty("Offline", [] { return A::Offline; })
      .StaticProperty("SceneBundleMode", &A::SceneBundleMode)
      .StaticProperty("UserId", &A::UserId)
      .StaticProperty("SocketPort", &A::SocketPort)
      .StaticProperty("SocketAddress", &A::SocketAddress)
      .StaticProperty("FrameworkRoot", [] { return A::FrameworkRoot(); });
}

void BindManagers(lua_State* L) {
  // Behaviours to scripts: they see engine::Behaviour's members, whether the
  // script bridge binds it before or after.
  lua::Class<Base>(L, "Base").Base<engine::Behaviour>();
  lua::Class<Manager>(L, "Manager").Base<Base>();
  // Body reaches scripts as text and not as the stored object: an int body 7 reads as "7", an
  // empty body as "null", and an object of an unlisted type as "(object)".
  lua::Class<IMessage>(L, "ClientFramework.IMessage")
      .Property("Name", [](const IMessage& m) { return m.Name(); })
      .Property("Type", [](const IMessage& m) { return m.Type(); })
      .Property("Body", [](const IMessage& m) { return BodyToString(m.Body()); })
      .Method("ToString", [](const IMessage& m) { return m.ToString(); });
  lua::Class<View>(L, "View").Base<Base>().Method("OnMessage", [](View& v, IMessage& m) { v.OnMessage(m); });
  lua::Class<InputManager>(L, "ClientFramework.InputManager").Base<Manager>().Base<Base>();
  // Scripts can reach AddEvent but cannot build a job record: ThreadEvent has no constructor.
  lua::Class<ThreadEvent>(L, "ClientFramework.ThreadEvent").Property("Key", &ThreadEvent::Key);
  lua::Class<NotiData>(L, "ClientFramework.NotiData")
      .Property("evName", [](const NotiData& d) { return d.evName; })
      .Property("evParam", [](const NotiData& d) { return BodyToString(d.evParam); });
  lua::Class<ThreadManager>(L, "ClientFramework.ThreadManager")
      .Base<Manager>()
      .Base<Base>()
      .Method("AddEvent", [](ThreadManager& tm, ThreadEvent& job, lua::LuaFunction cb) {
        // Reports come from background threads and the script state belongs
        // to the main thread: the script function gets each report there.
        ThreadManager::ReportCallback report;
        // Without a script function the report callback stays empty, and the job is still queued.
        if (cb) {
          // Shared ownership lets the report closure be copied on a background thread by raising a
          // reference count, without copying the script function itself there.
          auto fn = std::make_shared<lua::LuaFunction>(std::move(cb));
          report = [&tm, fn, self = engine::Ref<ThreadManager>(&tm)](const NotiData& d) {
            // The record is captured by value because the reference d is good only during the
            // report call, while this closure runs later on the main thread.
            tm.PostToMain([fn, self, d] {
              // The manager may have been destroyed between posting and running; the report is
              // then dropped.
              if (!self) return;
              // Captures are const inside this lambda, so a local copy supplies the non-const
              // record that is passed to the script.
              NotiData copy = d;
              fn->Invoke<void>(&copy);
            });
          };
        }
        tm.AddEvent(job, std::move(report));
      });

  // A module constructed by a script is the plain base object, whose calls do nothing. On a module
  // obtained from the game manager the same bindings dispatch virtually, so the derived class's
  // override runs.
  lua::Class<GameModule>(L, "GameModule")
      .Constructor<>()
      .Method("OnStart", &GameModule::OnStart)
      .Method("OnUpdate", [](GameModule& m) { m.OnUpdate(); })
      .Method("OnScaledFixedUpdate", &GameModule::OnScaledFixedUpdate)
      .Method("OnUnscaledFixedUpdate", &GameModule::OnUnscaledFixedUpdate)
      .Method("OnLateUpdate", &GameModule::OnLateUpdate)
      .Method("Close", &GameModule::Close);

  lua::Class<GameManager>(L, "GameManager")
      .Base<Manager>()
      .Base<Base>()
      .Method("Init", &GameManager::Init)
      .Method("GetGameModule", [](GameManager& gm, const std::string& name) -> GameModule& {
        // Returns a reference to the manager's module, so the script works on that object and not
        // on a copy.
        return gm.GetGameModule(name);
      })
      .Method("GetLogicFrame", &GameManager::GetLogicFrame)
      .Method("GetBattleLogicFrame", &GameManager::GetBattleLogicFrame)
      .Method("SetTimeScale", &GameManager::SetTimeScale)
      .Method("GetTimeScale", &GameManager::GetTimeScale)
      .Method("CheckIAPConn",
              [](GameManager& gm, lua::LuaFunction f) {
                if (!f) return;  // missing or released: nothing happens
                // The function moves into the closure because the answer may come after this
                // binding call has returned.
                gm.CheckIAPConn([f = std::move(f)] { f.Invoke<void>(); });
              })
      .Method("CheckFunctionState",
              [](GameManager& gm, const std::string& name, lua::LuaFunction f) {
                if (!f) return;
                gm.CheckFunctionState(name, [f = std::move(f)](bool ok) { f.Invoke<void>(ok); });
              })
      .StaticProperty("LoicFrameTime", &GameManager::LoicFrameTime)
      .StaticProperty("ExecuteFrameTime", &GameManager::ExecuteFrameTime)
      .StaticProperty("IsPrivacyOk", &GameManager::IsPrivacyOk);
}

void BindPools(lua_State* L) {
  // Bound without a constructor or members: scripts get such a record from PoolCtrl.ReleaseFunc
  // and can only pass it on to SetReleaseFunc.
  lua::Class<ScriptReleaseFunc>(L, "GameBase.PoolCtrlReleaseFunc");
  // SetReleaseFunc has two overloads, one for a prepared record and one for a bare function, which
  // is wrapped without a table. Initialize treats a missing argument as false. Release is
  // overloaded by argument count, with the delay as the optional second form.
  lua::Class<PoolCtrl>(L, "GameBase.PoolCtrl")
      .Base<engine::Behaviour>()
      .Method("SetReleaseFunc", [](PoolCtrl& c, ScriptReleaseFunc& f) { c.SetReleaseFunc(f.fn); })
      .Method("SetReleaseFunc", [](PoolCtrl& c, lua::LuaFunction f) { c.SetReleaseFunc(MakeRelease(std::move(f), {})); })
      .Method("IsInitialized", &PoolCtrl::IsInitialized)
      .Method("Initialize", [](PoolCtrl& c, std::optional<bool> pause) { c.Initialize(pause.value_or(false)); })
      .Method("Release", [](PoolCtrl& c) { c.Release(); })
      .Method("Release", [](PoolCtrl& c, float delay) { c.Release(delay); })
      .Static("ReleaseFunc",
              [](lua::LuaFunction f, std::optional<lua::LuaTable> self) {
                // Allocated on the heap and handed over as owned, because the record has to
                // outlive this call.
                return lua::Owned<ScriptReleaseFunc>{new ScriptReleaseFunc{MakeRelease(std::move(f), std::move(self))}};
              });
  lua::Enum(L, "GameBase.PoolRootType",
            {{"ACTOR", static_cast<int>(PoolRootType::ACTOR)},
             {"SKILL", static_cast<int>(PoolRootType::SKILL)},
             {"OTHER", static_cast<int>(PoolRootType::OTHER)}});
  // Enum values are given to scripts as plain integers, so the conversion returns its argument
  // unchanged, including numbers that match no listed name.
  lua::Function(L, "GameBase.PoolRootType.IntToEnum", [](int v) { return v; });
}

}  // namespace

void RegisterCoreBindings(lua_State* L) {
  BindAppConst(L);
  BindManagers(L);
  BindPools(L);
}

}  // namespace core
