#include "assets/lua_bindings.h"

#include "assets/download_manager.h"
#include "assets/resource_manager.h"
#include "engine/debug.h"
#include "engine/gameobject.h"
#include "engine/resources.h"
#include "lua/bind.h"
#include "lua/ref.h"
#include "lua/state.h"
#include "script/lua_helper.h"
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
    ResourceManager::LoadPrefabAsync(name, [done](const AssetPtr& a) {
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
    if (fn) fn.Call(ResourceManager::PrototypeOf(a));
  };
}

}  // namespace

void BindAssets(lua::State& s) {
  using RM = ResourceManager;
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
          if (fn) fn.Call();
        });
      })
      .Method("PreloadLog", [](RM&) { RM::PreloadLog(); })
      .Method("LoadPrefabAsyncAndCreatePool", [](RM&, const std::string& n, const LuaFunction& fn) {
        return RM::LoadPrefabAsyncAndCreatePool(n, [fn](core::GameObjectPool* p) {
          if (fn) fn.Call(p != nullptr);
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
  s.BindClass<DownloadManager>("ClientFramework.DownloadManager")
      .Method("HttpDownload",
              [](DownloadManager& d, const std::string& base, const std::string& path, const LuaFunction& fn,
                 int hint) {
                return d.HttpDownload(base, path, [fn](const std::string& text) {
                  if (fn) fn.Call(text);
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
  script::LuaHelper::Hooks().resManager = [] {
    return script::ScriptObject{[](lua_State* L) { lua::PushBorrowed(L, ResourceManager::GetInst()); }};
  };
}

}  // namespace assets
