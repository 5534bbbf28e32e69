#include "assets/lua_bindings.h"

#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "assets/download_manager.h"
#include "assets/resource_manager.h"
#include "assets/script_layer.h"
#include "core/pools/pool_module.h"
#include "engine/core/debug.h"
#include "engine/core/kept_string.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/resources/resources.h"
#include "lua/bind.h"
#include "lua/ref.h"
#include "lua/state.h"
#include "script/lua_loader.h"
#include "script/lua_manager.h"
#include "script/panel_manager.h"

namespace assets {

namespace {

using lua::LuaFunction;

// The panel manager's view of the resource manager.
class PanelResourcesImpl final : public script::PanelResources {
 public:
  void LoadPrefabAsync(const std::string& name, std::function<void(engine::GameObject*)> done) override {
    RequestPrefab(name, std::move(done));
  }
  void RequestPrefab(const std::string& name, Loaded done) override {
    ResourceManager::LoadPrefabAsync(name, [done = std::move(done), name = engine::KeptString(name)](const AssetPtr& a) {
      engine::GameObject* prototype = ResourceManager::PrototypeOf(a);
      if (done) done(prototype);
      // No template, no panel, and no panel to give back the hold that the
      // load took on the bundle (a bundle that did not load holds nothing).
      if (!prototype) ResourceManager::ReleaseResource(name.str());
    });
  }
  engine::GameObject* LoadFromLocalRes(const std::string& path) override {
    return ResourceManager::PrototypeOf(ResourceManager::LoadPrefabFromResource(path));
  }
  void ReleaseResource(const std::string& name) override { ResourceManager::ReleaseResource(name); }
};

ResourceManager::LoadCallback ToScript(const LuaFunction& fn) {
  return [fn](const AssetPtr& a) {
    if (fn) fn.Invoke(ResourceManager::PrototypeOf(a));
  };
}

// Pools reach scripts as opaque handles (the pool class has no script
// members); the callback gets none when no pool could be made.
ResourceManager::PoolCallback PoolToScript(const LuaFunction& fn) {
  return [fn](core::GameObjectPool* p) {
    if (fn) fn.Invoke(p);
  };
}

// Walks a script table's entries in the order the table yields them, with
// each key turned into text (a copy, so the walk is not disturbed).
template <class F>
void ForEachEntry(const lua::LuaTable& table, F&& visit) {
  lua_State* L = table.state();
  if (!L || table.type() != LUA_TTABLE) throw std::invalid_argument("a table is required");
  const int top = lua_gettop(L);
  table.Push(L);
  const int t = lua_gettop(L);
  lua_pushnil(L);
  try {
    while (lua_next(L, t) != 0) {
      lua_pushvalue(L, -2);
      std::size_t len = 0;
      const char* k = lua_tolstring(L, -1, &len);
      std::string key = k ? std::string(k, len) : std::string();
      lua_pop(L, 1);
      visit(key, L, lua_gettop(L));
      lua_pop(L, 1);  // the value; the key stays for lua_next
    }
  } catch (...) {
    lua_settop(L, top);
    throw;
  }
  lua_settop(L, top);
}

// Starts the preload of each entry as it comes: a value that is no root type
// stops the walk there, after the entries before it have started their loads.
void PreloadEntries(ResourceManager& rm, const lua::LuaTable& table, const ResourceManager::PoolCallback& cb) {
  ForEachEntry(table, [&rm, &cb](const std::string& key, lua_State* L, int value) {
    const lua_Number n = lua_type(L, value) == LUA_TNUMBER ? lua_tonumber(L, value) : 0.5;
    // In an int's range before the cast: a number past it (or none) is no root type either.
    if (!(n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) ||
        n != static_cast<lua_Number>(static_cast<int>(n)))
      throw std::invalid_argument("PreloadPrefabListAsync: the value of " + key + " is not a PoolRootType");
    rm.PreloadPrefabListAsync({{key, static_cast<int>(n)}}, cb);
  });
}

std::vector<std::string> TableKeys(const lua::LuaTable& table) {
  std::vector<std::string> keys;
  ForEachEntry(table, [&keys](const std::string& key, lua_State*, int) { keys.push_back(key); });
  return keys;
}

// An operation that needs no instance: scripts call it on the class
// (ResourceManager.X(...)) or on the instance (rm:X(...)).
template <class Cls, class F, class R, class... A>
void ClassWideWith(Cls& cls, std::string_view name, F f, R (F::*)(A...) const) {
  // The method first: the static form then joins its overloads, which the
  // class table and the instance share.
  cls.Method(name, [f](ResourceManager&, A... a) -> R { return f(std::forward<A>(a)...); });
  cls.Static(name, f);
}
template <class Cls, class F>
void ClassWide(Cls& cls, std::string_view name, F f) {
  ClassWideWith(cls, name, f, &F::operator());
}

}  // namespace

void BindAssets(lua::State& s) {
  using RM = ResourceManager;
  s.BindClass<core::GameObjectPool>("GameBase.GameObjectPool");
  auto rm = s.BindClass<RM>("ClientFramework.ResourceManager");
  ClassWide(rm, "LoadPrefabAsync",
            [](const std::string& n, const LuaFunction& fn) { return RM::LoadPrefabAsync(n, ToScript(fn)); });
  ClassWide(rm, "CloseCallBack", [](int id) { RM::CloseCallBack(id); });
  ClassWide(rm, "ReleaseResource", [](const std::string& n) { RM::ReleaseResource(n); });
  ClassWide(rm, "LoadPrefabSync", [](const std::string& n) { return RM::PrototypeOf(RM::LoadPrefabSync(n)); });
  ClassWide(rm, "LoadPrefabFromResource",
            [](const std::string& p) { return RM::PrototypeOf(RM::LoadPrefabFromResource(p)); });
  ClassWide(rm, "CheckAndListenLoadFinish", [](const LuaFunction& fn) {
    return RM::CheckAndListenLoadFinish([fn] {
      if (fn) fn.Invoke();
    });
  });
  ClassWide(rm, "PreloadLog", []() { RM::PreloadLog(); });
  ClassWide(rm, "LoadPrefabAsyncAndCreatePool", [](const std::string& n, const LuaFunction& fn) {
    return RM::LoadPrefabAsyncAndCreatePool(n, PoolToScript(fn));
  });
  ClassWide(rm, "LoadPrefabAsyncAndCreatePool", [](const std::string& n, const LuaFunction& fn, int root, bool keep) {
    return RM::LoadPrefabAsyncAndCreatePool(n, PoolToScript(fn), static_cast<PoolRootType>(root), keep);
  });
  rm.Method("PreloadPrefabListAsync", [](RM& rm, const lua::LuaTable& table, const LuaFunction& fn) {
    PreloadEntries(rm, table, PoolToScript(fn));
  });
  rm.Method("ClearPoolByList", [](RM& rm, const lua::LuaTable& table) { rm.ClearPoolByList(TableKeys(table)); });
  ClassWide(rm, "LoadPrefabSyncAndCreateActorCtrl",
            [](int formation, int force, float x, float y, float z, float dirX, float dirZ,
               const std::string& templateName, int scalePercent) {
              return RM::LoadPrefabSyncAndCreateActorCtrl(formation, force, x, y, z, dirX, dirZ, templateName,
                                                          scalePercent);
            });
  ClassWide(rm, "LoadPrefabAsyncAndCreateActorCtrl",
            [](int formation, int force, float x, float y, float z, float dirX, float dirZ,
               const std::string& templateName, int scalePercent, const LuaFunction& fn) {
              return RM::LoadPrefabAsyncAndCreateActorCtrl(formation, force, x, y, z, dirX, dirZ, templateName,
                                                           scalePercent, [fn](core::PoolCtrl* c) {
                                                             if (fn) fn.Invoke(c);
                                                           });
            });
  rm.Method("Print", [](RM& rm) { rm.Print(); });
  ClassWide(rm, "LoadMultiVersionConfig", [](const std::string& n) { return RM::LoadMultiVersionConfig(n); });
  ClassWide(rm, "LoadMultiVersionConfigBytes", [](const std::string& n) { return RM::LoadMultiVersionConfigBytes(n); });
  ClassWide(rm, "LoadMultiLngConfig", [](const std::string& n) { return RM::LoadMultiLngConfig(n); });
  ClassWide(rm, "LoadMultiLngConfigBytes", [](const std::string& n) { return RM::LoadMultiLngConfigBytes(n); });
  ClassWide(rm, "LoadConfig", [](const std::string& n) { return RM::LoadConfig(n); });
  ClassWide(rm, "LoadConfigFile", [](const std::string& n, const std::string& e) { return RM::LoadConfigFile(n, e); });
  ClassWide(rm, "LoadLuaFile", [](const std::string& n) { return RM::LoadLuaFile(n); });
  ClassWide(rm, "LoadFile", [](const std::string& n, const std::string& e) { return RM::LoadFile(n, e); });
  ClassWide(rm, "GetConfigFileMD5", [](const std::string& n) { return RM::GetConfigFileMD5(n); });
  ClassWide(rm, "GetConfigVariantName", []() { return RM::GetConfigVariantName(); });
  ClassWide(rm, "GetResourceSaveVersion", []() { return RM::GetResourceSaveVersion(); });
  ClassWide(rm, "GetResourceSaveLastVersion", []() { return RM::GetResourceSaveLastVersion(); });
  // Its base is named so that the manager the facade hands out (as an
  // engine object) reaches scripts as this class with its methods.
  s.BindClass<DownloadManager>("ClientFramework.DownloadManager")
      .Base<core::Manager>()
      .Method(
          "HttpDownload",
          [](DownloadManager& d, const std::string& base, const std::string& path, const LuaFunction& fn, int hint) {
            return d.HttpDownload(
                base, path,
                [fn](const std::string& text) {
                  if (fn) fn.Invoke(text);
                },
                hint);
          })
      .Method("CloseCallBack", [](DownloadManager& d, int id) { d.CloseCallBack(id); });
}

void InstallScriptServices() {
  script::LuaLoader::SetSource([](const std::string& name) -> std::optional<std::string> {
    try {
      return ResourceManager::LoadLuaFile(name);
    } catch (const std::exception& e) {
      engine::Debug::LogError(std::string("[LuaLoader]") + e.what() + ": " + name);
      return std::nullopt;
    }
  });
  // Once per world: a second binder would give every member a duplicate overload.
  static engine::OncePerWorld bound;
  bound([] {
    script::LuaManager::AddBinder(&BindAssets);
  });
  static PanelResourcesImpl panelResources;
  script::PanelManager::SetResources(&panelResources);
  script::GetUpperLayers().assets = &ScriptLayer();
}

}  // namespace assets
