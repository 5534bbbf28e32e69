#include "assets/resource_manager.h"
#include "assets/scene_bundles.h"

#include <system_error>

#include <filesystem>

#include <algorithm>

#include <stdexcept>

#include "assets/bundle.h"
#include "assets/bundle_load_manager.h"
#include "assets/core_layer.h"
#include "assets/download_manager.h"
#include "core/manager_types.h"
#include "assets/file_util.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/names.h"
#include "core/pools/pool_module.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/kept_string.h"
#include "engine/core/pool_allocator.h"
#include "engine/objects/gameobject.h"
#include "engine/math/math.h"
#include "engine/core/resets.h"
#include "engine/resources/resources.h"
#include "engine/objects/transform.h"
#include "util/md5.h"
#include "util/strings.h"

namespace assets {

using engine::Debug;

namespace {

// A waiting load: its callback and the name it finishes with.
struct WaitingLoad {
  ResourceManager::LoadCallback callback;
  engine::KeptString name;
};
// The waiting loads by id; their entries come from the callbacks' pool.
using CallbackTable = std::map<int, WaitingLoad, std::less<int>,
                               engine::PoolAllocator<std::pair<const int, WaitingLoad>, engine::CallbackBlocks>>;

struct ClassState {
  std::map<std::string, PreloadRecord> preload;
  CallbackTable callbacks;
  int lastId = 0;
  std::string version;
  // Holds already given back by a closed request's finished load, per name:
  // the request's later ReleaseResource must not give the bundle back again.
  std::map<std::string, int> closedHolds;
  // Closed requests whose loads are still under way, with their names, and
  // per name the releases that came for them before their loads ended:
  // such a load gives its hold back when it ends (the release cannot, the
  // hold may not be taken yet), and counts nothing as given back.
  std::map<int, std::string> closedLoading;
  std::map<std::string, int> releasedWhileLoading;
};
ClassState& S() {
  static ClassState s;
  return s;
}
std::unique_ptr<ResourceManager>& Inst() {
  static std::unique_ptr<ResourceManager> i;
  return i;
}
// A template's prototype with the asset it stands for: the address alone
// names no asset once that one is gone, since a later asset may take it.
struct Prototype {
  std::weak_ptr<engine::Asset> asset;
  engine::Ref<engine::GameObject> object;
};
std::map<const engine::Asset*, Prototype>& Prototypes() {
  static std::map<const engine::Asset*, Prototype> m;
  return m;
}

float Now() { return static_cast<float>(RealTimeSinceStartup()); }
bool IsPanel(const std::string& name) { return name.find("_Panel") != std::string::npos; }

void LogScriptStack(const char* line) {
  if (const auto& run = AssetBundleModule::scriptRunner()) run(line);
}

core::PoolModule* DefaultPoolModule() {
  auto* gm = core::AppFacade::Instance().GetManager<core::GameManager>(core::ManagerName::Game);
  if (!gm) return nullptr;
  return dynamic_cast<core::PoolModule*>(gm->FindGameModule("PoolModule"));
}

engine::GameObject* DefaultPoolRoot(PoolRootType t) {
  const char* name = t == PoolRootType::ACTOR ? "ActorRoot" : "SkillRoot";
  engine::GameObject* go = engine::GameObject::Find(name);
  if (!go) {
    go = engine::GameObject::Create(name);
    engine::Object::DontDestroyOnLoad(go);
  }
  return go;
}

}  // namespace

ResourceManager::Hooks& ResourceManager::hooks() {
  static Hooks h = [] {
    Hooks d;
    d.poolModule = DefaultPoolModule;
    d.poolRoot = DefaultPoolRoot;
    return d;
  }();
  return h;
}
void ResourceManager::ResetHooks() {
  Hooks d;
  d.poolModule = DefaultPoolModule;
  d.poolRoot = DefaultPoolRoot;
  hooks() = d;
}

ResourceManager* ResourceManager::GetInst() {
  if (!Inst()) Inst().reset(new ResourceManager());
  return Inst().get();
}
void ResourceManager::DestroyInst() {
  Inst().reset();
  Reset();
  S().version.clear();
}

// ---- start-up gate ----

void ResourceManager::LoadResource(std::function<void()> onLoaded) {
  if (resourceLoadOk_) {
    if (onLoaded) onLoaded();
    return;
  }
  if (resourceLoading_) {
    if (onLoaded) waiting_.push_back(std::move(onLoaded));
    return;
  }
  resourceLoading_ = true;
  BundleLoadManager::GetInst()->ABLoadMgrInit([this, onLoaded] {
    resourceLoadOk_ = true;
    resourceLoading_ = false;
    if (hooks().loadUIConfig) hooks().loadUIConfig();
    if (onLoaded) onLoaded();
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& cb : waiting) cb();
  });
}

void ResourceManager::Reset() {
  S().closedHolds.clear();
  S().closedLoading.clear();
  S().releasedWhileLoading.clear();
  S().lastId = 0;
  S().callbacks.clear();
  S().preload.clear();
  for (const auto& [owner, reset] : hooks().resetTables)
    if (reset) reset();
}

std::string ResourceManager::GetResourceSaveVersion() {
  if (S().version.empty())
    if (auto t = engine::Resources::LoadText("BundleVer")) S().version = util::Trim(*t, util::kLineBlanks);
  return S().version;
}

std::string ResourceManager::GetResourceSaveLastVersion() {
  std::string v = GetResourceSaveVersion();
  const std::vector<std::string> parts = util::Split(v, '.');
  return parts.size() < 4 ? "0" : parts[3];
}

// ---- templates ----

int ResourceManager::RegisterCallBack(LoadCallback cb, std::string_view name) {
  int id = ++S().lastId;
  WaitingLoad& w = S().callbacks[id];
  w.callback = std::move(cb);
  w.name = name;
  return id;
}

namespace {
// A release of the name that came for a closed request still loading: true
// when it is taken on by that load's end.
bool ReleaseWaitsForLoad(const std::string& name) {
  const auto& closed = S().closedLoading;
  if (closed.empty()) return false;
  const auto loading = std::count_if(closed.begin(), closed.end(), [&](const auto& c) { return c.second == name; });
  int& released = S().releasedWhileLoading[name];
  if (released < loading) {
    ++released;
    return true;
  }
  if (released == 0) S().releasedWhileLoading.erase(name);
  return false;
}

// Takes a release that waited for the load back, if one did.
bool TakeReleaseThatWaited(const std::string& name) {
  auto it = S().releasedWhileLoading.find(name);
  if (it == S().releasedWhileLoading.end()) return false;
  if (--it->second <= 0) S().releasedWhileLoading.erase(it);
  return true;
}
}  // namespace

void ResourceManager::OnLoadFinish(int id, std::string_view name, const AssetPtr& loaded) {
  auto it = S().callbacks.find(id);
  if (it != S().callbacks.end()) {
    // Taken out (the entry stays until the call ends): the callback may
    // close its own id, which destroys the entry.
    LoadCallback cb = std::move(it->second.callback);
    if (cb) cb(loaded);
    S().callbacks.erase(id);  // after the callback (which may have closed it)
    // A callback that closed its own id has its load delivered: a release it
    // made since gives the hold back now.
    if (auto c = S().closedLoading.find(id); c != S().closedLoading.end()) {
      const std::string closed = std::move(c->second);
      S().closedLoading.erase(c);
      if (TakeReleaseThatWaited(closed)) ReleaseCounted(closed, false);
    }
    return;
  }
  const std::string closed(name);
  bool released = false;
  if (auto c = S().closedLoading.find(id); c != S().closedLoading.end()) {
    S().closedLoading.erase(c);
    released = TakeReleaseThatWaited(closed);
  }
  if (AssetBundleModule* m = AssetBundleModule::GetInst()) {
    m->ReleaseResource(closed, "");
    // The request was counted back while it loaded: its count goes now.
    if (released) ReleaseCounted(closed, true);
    else ++S().closedHolds[closed];
  }
}

int ResourceManager::LoadPrefabAsync(const std::string& name, LoadCallback cb) {
  if (!IsPanel(name)) {
    auto& rec = S().preload[name];
    rec.count += 1;
    rec.time = Now();
  }
  int id = RegisterCallBack(std::move(cb), name);
  if (AssetBundleModule* m = AssetBundleModule::GetInst())
    m->LoadPrefabAsync(
        name, [id, name = engine::KeptString(name)](const AssetPtr& a) { OnLoadFinish(id, name.str(), a); }, "");
  else
    Debug::LogError("[LoadPrefabAsync]the bundle module does not exist:" + name);
  return id;
}

void ResourceManager::CloseCallBack(int id) {
  auto it = S().callbacks.find(id);
  if (it == S().callbacks.end()) return;
  S().closedLoading.emplace(id, it->second.name.str());
  S().callbacks.erase(it);
}

void ResourceManager::ReleaseResource(const std::string& name) {
  bool alreadyGiven = false;
  if (auto c = S().closedHolds.find(name); c != S().closedHolds.end()) {
    alreadyGiven = true;
    if (--c->second == 0) S().closedHolds.erase(c);
  } else if (ReleaseWaitsForLoad(name)) {
    // For a closed request still loading: its hold may not be taken yet, nor
    // its pool made; the load's end counts the request back.
    return;
  }
  ReleaseCounted(name, alreadyGiven);
}

void ResourceManager::ReleaseCounted(const std::string& name, bool alreadyGiven) {
  AssetBundleModule* m = AssetBundleModule::GetInst();
  auto it = S().preload.find(name);
  if (it == S().preload.end()) {
    if (IsPanel(name)) {
      if (m && !alreadyGiven) m->ReleaseResource(name, "");
      return;
    }
    Debug::LogError("[ReleaseResource]not preload this assetbundle:" + name);
    LogScriptStack("Debug.LogWarning(debug.traceback())");
    return;
  }
  if (it->second.count == 1) {
    PreloadRecord rec = it->second;
    S().preload.erase(it);
    core::PoolModule* pm = hooks().poolModule ? hooks().poolModule() : nullptr;
    if (rec.isPool && pm && pm->CheckPoolExist(name)) pm->Clear(true, name);
    if (m && !alreadyGiven) m->ReleaseResource(name, "");
    return;
  }
  it->second.count -= 1;
  // Each request took a hold on the bundle: its release gives that one back,
  // as a panel's does, unless its closed load gave it back already. Kept
  // until the record went, the holds of all but the last request stayed,
  // one more with each further request, and the bundle never went.
  if (m && !alreadyGiven) m->ReleaseResource(name, "");
}

AssetPtr ResourceManager::LoadPrefabSync(const std::string& name) {
  AssetBundleModule* m = AssetBundleModule::GetInst();
  return m ? m->LoadPrefabSync(name, "") : nullptr;
}

AssetPtr ResourceManager::LoadPrefabFromResource(const std::string& path) {
  return engine::Resources::Load<engine::TemplateAsset>(path);
}

bool ResourceManager::CheckAndListenLoadFinish(std::function<void()> listener) {
  AssetBundleModule* m = AssetBundleModule::GetInst();
  return m ? m->CheckAndListenLoadFinish(std::move(listener)) : false;
}

engine::GameObject* ResourceManager::PrototypeOf(const AssetPtr& a) {
  auto* tpl = dynamic_cast<engine::TemplateAsset*>(a.get());
  if (!tpl || !a->IsAlive()) return nullptr;
  auto& protos = Prototypes();
  for (auto it = protos.begin(); it != protos.end();) {
    const std::shared_ptr<engine::Asset> held = it->second.asset.lock();
    if (it->second.object && held && held->IsAlive()) {
      ++it;
      continue;
    }
    // The template went (its bundle unloaded): its prototype goes with it.
    if (engine::GameObject* go = it->second.object.get()) engine::Object::Destroy(go);
    it = protos.erase(it);
  }
  auto it = protos.find(a.get());
  if (it != protos.end()) return it->second.object.get();
  // Inactive, so that its behaviours never run; clones are activated by their users.
  nlohmann::json tree = tpl->get().tree();
  tree["active"] = false;
  engine::GameObject* go = engine::Object::Instantiate(engine::Template(std::move(tree)));
  if (!go) return nullptr;
  // The prototype stands for the asset itself: it keeps the asset's name, so
  // that its copies are "Name(Clone)" and messages about it say "Name".
  std::string name = go->name();
  name.erase(name.rfind("(Clone)"));
  go->SetName(std::move(name));
  engine::Object::DontDestroyOnLoad(go);
  protos[a.get()] = Prototype{a, engine::Ref<engine::GameObject>(go)};
  return go;
}

// ---- built-in resources ----

std::vector<std::string> ResourceManager::LocalResPaths(const std::string& path) {
  std::vector<std::string> paths;
  if (!engine::Resources::IsSafePath(path)) return paths;
  paths.push_back(path);
  std::error_code ec;
  const std::filesystem::path folder = engine::Resources::Root() / path;
  if (!std::filesystem::is_directory(folder, ec)) return paths;
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    if (!e.is_regular_file(ec)) continue;
    // A resource is named without its kind's extension ("A.prefab.json" is "A").
    std::string name = e.path().filename().string();
    name = name.substr(0, name.find('.'));
    if (!name.empty()) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const auto& n : names) paths.push_back(path + "/" + n);
  return paths;
}

// ---- pools ----

int ResourceManager::LoadPrefabAsyncAndCreatePool(const std::string& name, PoolCallback cb, PoolRootType root,
                                                  bool keep) {
  auto found = S().preload.find(name);
  if (found != S().preload.end()) {
    found->second.count += 1;
    found->second.time = Now();
    found->second.isPool = true;
  } else {
    S().preload[name] = PreloadRecord{1, Now(), keep, true};
  }
  LoadCallback poolStep = [name = engine::KeptString(name), root, cb = std::move(cb)](const AssetPtr&) {
    AssetBundleModule* m = AssetBundleModule::GetInst();
    core::GameObjectPool* pool = m ? m->PreloadPrefabSync(name.str(), root) : nullptr;
    if (pool)
      if (auto rec = S().preload.find(name.str()); rec != S().preload.end()) rec->second.poolMade = true;
    if (cb) cb(pool);
  };
  int id = RegisterCallBack(std::move(poolStep), name);
  if (AssetBundleModule* m = AssetBundleModule::GetInst())
    m->LoadPrefabAsync(
        name, [id, name = engine::KeptString(name)](const AssetPtr& a) { OnLoadFinish(id, name.str(), a); }, "");
  return id;
}

namespace {

// Spawns a clone from the pool and turns it into an initialised actor
// controller whose release returns the clone to the pool.
core::PoolCtrl* MakeActor(core::GameObjectPool* pool, const std::string& templateName, const engine::Vector3& pos,
                          const engine::Quaternion& rot, int scalePercent, int formationId, int forceId) {
  engine::GameObject* clone = pool->Spawn(pos, rot);
  if (!clone) {
    Debug::LogError("CreateActor Spawn failed:" + templateName);
    return nullptr;
  }
  float s = static_cast<float>(scalePercent) / 100.0f;
  clone->transform()->SetLocalScale(engine::Vector3(s, s, s));
  auto& make = ResourceManager::hooks().actorCtrl;
  core::PoolCtrl* ctrl = make ? make(clone, formationId, forceId) : nullptr;
  if (!ctrl) {
    Debug::LogError("CreateActor:no actor controller for " + templateName);
    return nullptr;
  }
  ctrl->SetReleaseFunc([pool](engine::GameObject* go) { return pool->UnSpawn(go); });
  return ctrl;
}

engine::Quaternion Facing(float dirX, float dirZ) {
  return engine::LookRotation(engine::Vector3(dirX, 0.0f, dirZ), engine::Vector3(0.0f, 1.0f, 0.0f));
}

}  // namespace

core::PoolCtrl* ResourceManager::LoadPrefabSyncAndCreateActorCtrl(int formationId, int forceId, float x, float y,
                                                                  float z, float dirX, float dirZ,
                                                                  const std::string& templateName, int scalePercent) {
  engine::Quaternion rot = Facing(dirX, dirZ);
  core::PoolModule* pm = hooks().poolModule ? hooks().poolModule() : nullptr;
  if (!pm) {
    Debug::LogError("CreateActor:kPool == null");
    return nullptr;
  }
  if (!pm->CheckPoolExist(templateName)) {
    Debug::LogError("[LoadPrefabSyncAndCreateActorCtrl]pool not exist:" + templateName);
    LogScriptStack("Debug.LogError(debug.traceback())");
  }
  engine::GameObject* parent = hooks().poolRoot ? hooks().poolRoot(PoolRootType::ACTOR) : nullptr;
  core::GameObjectPool* pool = pm->CreatePool(templateName, nullptr, 1, false, parent);
  if (!pool) {
    Debug::LogError("CreateActor:kPool == null");
    return nullptr;
  }
  return MakeActor(pool, templateName, engine::Vector3(x, y, z), rot, scalePercent, formationId, forceId);
}

int ResourceManager::LoadPrefabAsyncAndCreateActorCtrl(int formationId, int forceId, float x, float y, float z,
                                                       float dirX, float dirZ, const std::string& templateName,
                                                       int scalePercent, ActorCallback cb) {
  engine::Quaternion rot = Facing(dirX, dirZ);
  engine::Vector3 pos(x, y, z);
  auto poolResult = std::make_shared<core::GameObjectPool*>(nullptr);
  // The pool handler waits under its own id; the inner pool load hands it the pool.
  int id = RegisterCallBack([=](const AssetPtr&) {
    core::GameObjectPool* pool = *poolResult;
    if (!pool) {
      Debug::LogError("CreateActor:kPool == null");
      if (cb) cb(nullptr);
      return;
    }
    // A clone that could not be taken (or made an actor) is answered with
    // none, so that the caller does not wait for a model that never comes.
    core::PoolCtrl* ctrl = MakeActor(pool, templateName, pos, rot, scalePercent, formationId, forceId);
    if (cb) cb(ctrl);
  }, templateName);
  LoadPrefabAsyncAndCreatePool(
      templateName,
      [id, templateName, poolResult](core::GameObjectPool* pool) {
        *poolResult = pool;
        OnLoadFinish(id, templateName, nullptr);
      },
      PoolRootType::ACTOR, false);
  return id;
}

void ResourceManager::PreloadPrefabListAsync(const std::vector<std::pair<std::string, int>>& table, PoolCallback cb) {
  for (const auto& [name, root] : table) {
    LoadPrefabAsyncAndCreatePool(name, cb, static_cast<PoolRootType>(root), true);
  }
}

void ResourceManager::ClearPoolByList(const std::vector<std::string>& names) {
  core::PoolModule* pm = hooks().poolModule ? hooks().poolModule() : nullptr;
  std::vector<std::string> list;
  for (const auto& n : names) {
    if (pm && pm->CheckPoolExist(n)) {
      list.push_back(n);
      continue;
    }
    // Its pool went without it (the battle engine clears every pool): its
    // requests are given back all the same. A record whose pool was never
    // made (its load still under way, or failed) is left as it is.
    const auto rec = S().preload.find(n);
    if (rec != S().preload.end() && rec->second.isPool && rec->second.poolMade) list.push_back(n);
  }
  for (const auto& n : list) ReleaseResource(n);
}

void ResourceManager::Print() {
  for (const auto& [n, r] : S().preload) Debug::Log("[m_kPreloadDict]" + n);
}

const std::map<std::string, PreloadRecord>& ResourceManager::PreloadDict() { return S().preload; }
std::size_t ResourceManager::PendingCallbacks() { return S().callbacks.size(); }

// ---- configuration and script files ----

std::optional<std::string> ResourceManager::LoadMultiVersionConfigBytes(const std::string& name) {
  AssetBundleModule* m = AssetBundleModule::GetInst();
  if (!m) return std::nullopt;
  return m->LoadConfigBytes(name, ".json");
}
std::optional<std::string> ResourceManager::LoadMultiLngConfigBytes(const std::string& name) {
  return LoadMultiVersionConfigBytes(name);
}
std::optional<std::string> ResourceManager::LoadMultiVersionConfig(const std::string& name) {
  auto b = LoadMultiVersionConfigBytes(name);
  if (!b) Debug::LogError("LoadMultiVersionConfigBytes找不到配置：" + name);
  return b;
}
std::string ResourceManager::LoadMultiLngConfig(const std::string& name) {
  auto b = LoadMultiLngConfigBytes(name);
  if (!b) throw std::runtime_error("configuration not found: " + name);
  return *b;
}
std::optional<std::string> ResourceManager::LoadConfig(const std::string& name) {
  AssetBundleModule* m = AssetBundleModule::GetInst();
  if (!m) return std::string();  // before the bundle module exists: the empty text
  return m->LoadConfigString(name, ".json");
}
std::optional<std::string> ResourceManager::LoadConfigFile(const std::string& name, const std::string& ext) {
  AssetBundleModule* m = AssetBundleModule::GetInst();
  if (!m) throw std::runtime_error("the bundle module does not exist");
  return m->LoadConfig(name, ext);
}
std::string ResourceManager::LoadFile(const std::string& name, const std::string& ext) {
  auto b = LoadConfigFile(name, ext);
  if (!b) throw std::runtime_error("file not found: " + name);
  return *b;
}
std::string ResourceManager::GetConfigFileMD5(const std::string& name) {
  auto t = LoadConfig(name);
  if (!t) throw std::runtime_error("configuration not found: " + name);
  return util::Md5Hex(*t);
}
std::optional<std::string> ResourceManager::LoadLuaFile(const std::string& name) {
  AssetBundleModule* m = AssetBundleModule::GetInst();
  if (!m) throw std::runtime_error("the bundle module does not exist");
  return m->LoadLua(name);
}
std::string ResourceManager::GetConfigVariantName() {
  AssetBundleModule* m = AssetBundleModule::GetInst();
  if (!m) throw std::runtime_error("the bundle module does not exist");
  return m->ConfigVariantName();
}

// ---- wiring ----

void InstallCoreServices() {
  core::GetLayers().assets = &CoreLayer();
  // The script stack of a must-preload miss goes through the script state manager.
  if (!AssetBundleModule::scriptRunner())
    AssetBundleModule::SetScriptRunner([](const std::string& chunk) {
      try {
        if (auto* lua = core::AppFacade::Instance().GetManager<core::ILuaManager>(core::ManagerName::Lua))
          lua->DoString(chunk);
      } catch (const std::exception& e) {
        Debug::LogError(std::string("[AssetBundleModule]no script state manager: ") + e.what());
      }
    });
  // The start-up command creates the download service under "DownloadManager".
  core::ManagerTypes::Install<DownloadManager>(core::ManagerName::DownloadManager);
}

void InstallAssetFrameHooks() {
  // The scenes of loaded scene bundles load by name.
  InstallSceneBundleSource();
  static bool installed = false;
  if (installed) return;
  installed = true;
  engine::Engine::Get().AddFrameHook(engine::FramePhase::AfterLateUpdate,
                                     [] { BundleLoadManager::GetInst()->LateUpdate(); });
}

namespace {
// The instance and its hooks.
[[maybe_unused]] const engine::ResetRegistration kReset{"assets::ResourceManager", engine::reset_rank::kAssets, [] {
  ResourceManager::DestroyInst();
  ResourceManager::ResetHooks();
}};
}  // namespace

}  // namespace assets
