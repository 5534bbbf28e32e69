#include "assets/lua_bindings.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "assets/download_manager.h"
#include "assets/resource_manager.h"
#include "assets/script_layer.h"
#include "core/pools/pool_module.h"
#include "engine/core/debug.h"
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
    ResourceManager::LoadPrefabAsync(name, [done = std::move(done)](const AssetPtr& a) {
      if (done) done(ResourceManager::PrototypeOf(a));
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

std::vector<std::pair<std::string, int>> PreloadEntries(const lua::LuaTable& table) {
  std::vector<std::pair<std::string, int>> entries;
  ForEachEntry(table, [&entries](const std::string& key, lua_State* L, int value) {
    const lua_Number n = lua_type(L, value) == LUA_TNUMBER ? lua_tonumber(L, value) : 0.5;
    if (n != static_cast<lua_Number>(static_cast<int>(n)))
      throw std::invalid_argument("PreloadPrefabListAsync: the value of " + key + " is not a PoolRootType");
    entries.emplace_back(key, static_cast<int>(n));
  });
  return entries;
}

std::vector<std::string> TableKeys(const lua::LuaTable& table) {
  std::vector<std::string> keys;
  ForEachEntry(table, [&keys](const std::string& key, lua_State*, int) { keys.push_back(key); });
  return keys;
}

}  // namespace

void BindAssets(lua::State& s) {
  using RM = ResourceManager;
  s.BindClass<core::GameObjectPool>("GameBase.GameObjectPool");
  s.BindClass<RM>("ClientFramework.ResourceManager")
      .Method("LoadPrefabAsync", [](RM&, const std::string& n, const LuaFunction& fn) {
        return RM::LoadPrefabAsync(n, ToScript(fn));
      })
      .Method("CloseCallBack", [](RM&, int id) { RM::CloseCallBack(id); })
      .Method("ReleaseResource", [](RM&, const std::string& n) { RM::ReleaseResource(n); })
      .Method("LoadPrefabSync", [](RM&, const std::string& n) { return RM::PrototypeOf(RM::LoadPrefabSync(n)); })
      .Method("LoadPrefabFromResource",
              [](RM&, const std::string& p) { return RM::PrototypeOf(RM::LoadPrefabFromResource(p)); })
      .Method("CheckAndListenLoadFinish", [](RM&, const LuaFunction& fn) {
        return RM::CheckAndListenLoadFinish([fn] {
          if (fn) fn.Invoke();
        });
      })
      .Method("PreloadLog", [](RM&) { RM::PreloadLog(); })
      .Method("LoadPrefabAsyncAndCreatePool",
              [](RM&, const std::string& n, const LuaFunction& fn) {
                return RM::LoadPrefabAsyncAndCreatePool(n, PoolToScript(fn));
              })
      .Method("LoadPrefabAsyncAndCreatePool",
              [](RM&, const std::string& n, const LuaFunction& fn, int root, bool keep) {
                return RM::LoadPrefabAsyncAndCreatePool(n, PoolToScript(fn), static_cast<PoolRootType>(root), keep);
              })
      .Method("PreloadPrefabListAsync",
              [](RM& rm, const lua::LuaTable& table, const LuaFunction& fn) {
                rm.PreloadPrefabListAsync(PreloadEntries(table), PoolToScript(fn));
              })
      .Method("ClearPoolByList", [](RM& rm, const lua::LuaTable& table) { rm.ClearPoolByList(TableKeys(table)); })
      .Method("LoadPrefabSyncAndCreateActorCtrl",
              [](RM&, int formation, int force, float x, float y, float z, float dirX, float dirZ,
                 const std::string& templateName, int scalePercent) {
                return RM::LoadPrefabSyncAndCreateActorCtrl(formation, force, x, y, z, dirX, dirZ, templateName,
                                                            scalePercent);
              })
      .Method("LoadPrefabAsyncAndCreateActorCtrl",
              [](RM&, int formation, int force, float x, float y, float z, float dirX, float dirZ,
                 const std::string& templateName, int scalePercent, const LuaFunction& fn) {
                return RM::LoadPrefabAsyncAndCreateActorCtrl(formation, force, x, y, z, dirX, dirZ, templateName,
                                                             scalePercent, [fn](core::PoolCtrl* c) {
                                                               if (fn) fn.Invoke(c);
                                                             });
              })
      .Method("Print", [](RM& rm) { rm.Print(); })
      .Method("LoadMultiVersionConfig", [](RM&, const std::string& n) { return RM::LoadMultiVersionConfig(n); })
      .Method("LoadMultiVersionConfigBytes",
              [](RM&, const std::string& n) { return RM::LoadMultiVersionConfigBytes(n); })
      .Method("LoadMultiLngConfig", [](RM&, const std::string& n) { return RM::LoadMultiLngConfig(n); })
      .Method("LoadMultiLngConfigBytes", [](RM&, const std::string& n) { return RM::LoadMultiLngConfigBytes(n); })
      .Method("LoadConfig", [](RM&, const std::string& n) { return RM::LoadConfig(n); })
      .Method("LoadConfigFile",
              [](RM&, const std::string& n, const std::string& e) { return RM::LoadConfigFile(n, e); })
      .Method("LoadLuaFile", [](RM&, const std::string& n) { return RM::LoadLuaFile(n); })
      .Method("LoadFile", [](RM&, const std::string& n, const std::string& e) { return RM::LoadFile(n, e); })
      .Method("GetConfigFileMD5", [](RM&, const std::string& n) { return RM::GetConfigFileMD5(n); })
      .Method("GetConfigVariantName", [](RM&) { return RM::GetConfigVariantName(); })
      .Method("GetResourceSaveVersion", [](RM&) { return RM::GetResourceSaveVersion(); })
      .Method("GetResourceSaveLastVersion", [](RM&) { return RM::GetResourceSaveLastVersion(); });
  // Its base is named so that the manager the facade hands out (as an
  // engine object) reaches scripts as this class with its methods.
  s.BindClass<DownloadManager>("ClientFramework.DownloadManager")
      .Base<core::Manager>()
      .Method("HttpDownload",
              [](DownloadManager& d, const std::string& base, const std::string& path, const LuaFunction& fn,
                 int hint) {
                return d.HttpDownload(base, path, [fn](const std::string& text) {
                  if (fn) fn.Invoke(text);
                }, hint);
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
  // Once per process: a second binder would give every member a duplicate overload.
  static const bool bound = [] {
    script::LuaManager::AddBinder(&BindAssets);
    return true;
  }();
  (void)bound;
  static PanelResourcesImpl panelResources;
  script::PanelManager::SetResources(&panelResources);
  script::GetUpperLayers().assets = &ScriptLayer();
}

}  // namespace assets
