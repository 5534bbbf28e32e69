#include "scenes/scene_loader.h"

#include <unordered_map>
#include <utility>

#include "assets/asset_bundle_module.h"
#include "core/app_const.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/objects/scene.h"
#include "engine/objects/transform.h"
#include "scenes/scene_waits.h"
#include "util/strings.h"

namespace scenes {

using engine::GameObject;
using engine::SceneManager;

namespace {
// The scene bundles asked for whose answer is still to come, by bundle name
// (the scene's, in lower case): how many answers, and how many of those that
// came found their load ended.
struct Awaited {
  int awaited = 0;
  int unwanted = 0;
};
std::unordered_map<std::string, Awaited>& AwaitedBundles() {
  static std::unordered_map<std::string, Awaited> awaited;
  return awaited;
}

// The unwanted holds are given back with the last answer of the bundle's
// request: loads that asked while it was on the way are answered in the same
// step, and each answer brings its own hold first, so a load still waiting
// keeps the bundle while the ended ones let go of theirs.
void TakeBundleAnswer(const std::string& bundle, bool unwanted) {
  auto& table = AwaitedBundles();
  auto it = table.find(bundle);
  if (it == table.end()) return;
  if (unwanted) ++it->second.unwanted;
  if (--it->second.awaited > 0) return;
  const int release = it->second.unwanted;
  table.erase(it);
  assets::AssetBundleModule* bundles = assets::AssetBundleModule::GetInst();
  for (int i = 0; bundles && i < release; ++i) bundles->ReleaseResource(bundle, "");
}
}  // namespace

engine::Routine SceneLoader::LoadScene() { return Load(shared_from_this()); }

engine::Routine SceneLoader::Load(std::shared_ptr<SceneLoader> self) {
  const std::string& name = self->sceneName_;
  if (self->loading_) {
    // Another load of this scene runs (a switch that gave up waiting for
    // it left it going): one copy of the scene is loaded, never two.
    const Deadline other = Deadline::FromNow();
    auto finished = [&] { return !self->loading_ || other.Passed(); };
    co_await engine::WaitUntil{finished};
    if (self->loading_ || self->isLoaded_) co_return;
  }
  self->loading_ = true;
  self->isLoaded_ = false;
  self->loadProgress_ = 0.0f;
  // An unload while this load runs (the scripts clear the group) cuts it
  // off: what it brings afterwards, the bundle's hold or the built scene,
  // goes again, and the load ends with the scene unloaded.
  const std::uint64_t unloads = self->unloads_;
  auto cutOff = [&] { return self->unloads_ != unloads; };
  // Whichever way the routine ends: the running mark goes, and a scene whose
  // load was cut off (the routine stopped) is unloaded as soon as the engine
  // has built it, so that no scene stands that no loader knows.
  struct Running {
    SceneLoader* loader;
    ~Running() {
      loader->loading_ = false;
      if (auto op = std::move(loader->loadOperation_); op && !op->isDone()) {
        op->OnCompleted([name = loader->sceneName_](engine::AsyncOperation&) {
          if (SceneManager::GetSceneByName(name).isLoaded()) SceneManager::UnloadSceneNow(name);
        });
      }
    }
  } running{self.get()};

  if (core::AppConst::SceneBundleMode && !SceneManager::CanStreamedLevelBeLoaded(name)) {
    assets::AssetBundleModule* bundles = assets::AssetBundleModule::GetInst();
    if (!bundles) {
      engine::Debug::LogError("[SceneLoad] scene " + name + " needs its bundle, and no bundle module runs");
      co_return;
    }
    self->bundleLoaded_ = false;
    // The bundle comes with a hold on it for this load. A load that has
    // ended by then (stopped, or past the limit) has no use for it: the hold
    // is given back, so that the bundle goes when no one else holds it.
    auto wanted = std::make_shared<bool>(true);
    std::weak_ptr<SceneLoader> weak = self;
    std::string bundle = util::ToLowerAscii(name);
    ++AwaitedBundles()[bundle].awaited;
    bundles->LoadSceneAsync(name, [weak, wanted, bundle] {
      std::shared_ptr<SceneLoader> l = *wanted ? weak.lock() : nullptr;
      if (l) l->bundleLoaded_ = true;
      TakeBundleAnswer(bundle, !l);
    });
    struct Unwanted {
      std::shared_ptr<bool> wanted;
      ~Unwanted() { *wanted = false; }
    } unwanted{wanted};
    const Deadline bundleDue = Deadline::FromNow();
    auto arrived = [&] { return self->bundleLoaded_ || bundleDue.Passed(); };
    co_await engine::WaitUntil{arrived};
    if (!self->bundleLoaded_) {
      LogWaitTimedOut("the bundle of scene " + name);
      co_return;
    }
    if (cutOff()) {
      bundles->ReleaseResource(name, "");
      engine::Debug::Log("[SceneLoad] scene " + name + " was unloaded while its bundle came; not loaded");
      co_return;
    }
  }

  self->loadOperation_ = SceneManager::LoadSceneAsync(name, engine::LoadSceneMode::Additive);
  if (!self->loadOperation_) {
    // Nothing provides the scene (its bundle failed or holds another): no
    // wait. A bundle that came all the same is given back at once: no scene
    // of it stands, and every later try would take one more hold on it.
    engine::Debug::LogError("[SceneLoad] scene " + name + " cannot be loaded: neither built in nor in a loaded bundle");
    if (core::AppConst::SceneBundleMode && std::exchange(self->bundleLoaded_, false))
      if (assets::AssetBundleModule* bundles = assets::AssetBundleModule::GetInst()) bundles->ReleaseResource(name, "");
    co_return;
  }
  co_await engine::NextFrame{};
  // The engine builds the scene over frames; its progress is followed on each poll.
  auto done = [&] {
    self->loadProgress_ = self->loadOperation_->progress();
    return self->loadOperation_->isDone();
  };
  co_await engine::WaitUntil{done};
  self->loadOperation_.reset();
  if (cutOff()) {
    // Its bundle's hold went with the unload.
    self->loadProgress_ = 0.0f;
    if (SceneManager::GetSceneByName(name).isLoaded()) SceneManager::UnloadSceneNow(name);
    engine::Debug::Log("[SceneLoad] scene " + name + " was unloaded while it was built; not loaded");
    co_return;
  }

  RemoveReservedRoots(name);
  self->loadProgress_ = 1.0f;
  self->isLoaded_ = true;
  self->roots_.clear();
  self->rootsTaken_ = false;
  self->SetVisible(false);
}

void SceneLoader::RemoveReservedRoots(const std::string& sceneName) {
  engine::Scene scene = SceneManager::GetSceneByName(sceneName);
  if (!scene.isLoaded()) return;
  std::vector<GameObject*> roots = scene.GetRootGameObjects();
  for (auto it = roots.rbegin(); it != roots.rend(); ++it)
    for (const char* reserved : kReservedRoots)
      if ((*it)->name() == reserved) {
        engine::Object::DestroyImmediate(*it);
        break;
      }
}

const std::vector<engine::Ref<GameObject>>& SceneLoader::RootObjects() {
  if (!rootsTaken_) {
    rootsTaken_ = true;
    roots_.clear();
    engine::Scene scene = SceneManager::GetSceneByName(sceneName_);
    if (scene.isLoaded())
      for (GameObject* g : scene.GetRootGameObjects()) roots_.emplace_back(g);
  }
  return roots_;
}

void SceneLoader::SetVisible(bool visible) {
  if (!isLoaded_) return;
  for (const auto& root : RootObjects()) {
    GameObject* g = root.get();
    if (g && g->activeSelf() != visible) g->SetActive(visible);
  }
}

bool SceneLoader::Find(const std::string& path, GameObject*& found) {
  found = nullptr;
  if (!isLoaded_ || path.empty()) return false;
  std::string_view rest(path);
  if (rest.front() == '/') rest.remove_prefix(1);
  const std::size_t slash = rest.find('/');
  const std::string_view first = rest.substr(0, slash);
  GameObject* root = nullptr;
  for (const auto& r : RootObjects()) {
    GameObject* g = r.get();
    if (g && g->name() == first) {
      root = g;
      break;
    }
  }
  if (!root) return false;
  if (slash == std::string_view::npos) {
    found = root;
    return true;
  }
  engine::Transform* t = root->transform()->Find(rest.substr(slash + 1));
  if (!t) {
    engine::Debug::LogError("[SceneSchedulerNative.Find]no this gameObject:" + std::string(rest));
    return false;
  }
  found = t->gameObject();
  return true;
}

void SceneLoader::UnloadScene() {
  ++unloads_;
  isLoaded_ = false;
  loadProgress_ = 0.0f;
  roots_.clear();
  rootsTaken_ = false;
  if (core::AppConst::SceneBundleMode && bundleLoaded_)
    if (assets::AssetBundleModule* bundles = assets::AssetBundleModule::GetInst()) bundles->ReleaseResource(sceneName_, "");
  // A scene the engine does not hold is no error here.
  if (SceneManager::GetSceneByName(sceneName_).isLoaded()) SceneManager::UnloadSceneNow(sceneName_);
}

namespace {
// The bundle answers still to come belong to the bundle module of the world
// that asked.
[[maybe_unused]] const engine::ResetRegistration kReset{"scenes::SceneLoader", engine::reset_rank::kWorld,
                                                        [] { AwaitedBundles().clear(); }};
}  // namespace

}  // namespace scenes
