/*
 * Keeps the list of loaded scenes and carries out loads and unloads that were asked for earlier.
 * SceneManager's calls look up a builder and queue a PendingLoad; ApplyLoads later takes the queue
 * in order and ApplyLoad destroys objects, lists the new scene, runs its builder and then the
 * scene-loaded callbacks. Scenes are known by integer handles, and a Scene value is just such a
 * handle, looked up again at each query. Builders and callbacks may call back into SceneManager,
 * which is why the loops here go by index and removals are marked first.
 */
#include "engine/scene.h"

#include <algorithm>
#include <memory>
#include <string>

#include "engine/debug.h"
#include "engine/engine_impl.h"

namespace engine {

// Starts over with one nameless active scene of handle 1. No listed scene gets 0, the handle of a
// default Scene. Objects, queued loads and registered builders are not touched here.
void Engine::Impl::ResetScenes() {
  scenes.clear();
  scenes.push_back(detail::SceneData{1, ""});
  activeScene = creationScene = 1;
  nextSceneHandle = 2;
  ddolExists = false;
}

// The pointer leads into `scenes` and is good only until that list changes.
detail::SceneData* Engine::Impl::FindScene(int handle) {
  for (auto& s : scenes)
    if (s.handle == handle) return &s;
  return nullptr;
}

// A registered builder wins; the resolver is asked on a miss. Its answer is not stored, so it is
// asked again for the next load of that name.
SceneManager::Builder Engine::Impl::Lookup(const std::string& name) {
  auto it = builders.find(name);
  if (it != builders.end()) return it->second;
  if (resolver) {
    SceneManager::Builder b;
    Guard("the scene resolver", nullptr, [&] { b = resolver(name); });
    return b;
  }
  return {};
}

// Destroys the root objects of one scene or, with allButKept, those of all scenes except the kept
// one, in which case `handle` is ignored. Children are passed over; their own scene handle is not
// consulted.
void Engine::Impl::DestroySceneObjects(int handle, bool allButKept) {
  // The size is read anew each round, as destroying an object may change the list.
  for (std::size_t i = 0; i < objects.size(); ++i) {
    GameObject* g = objects[i].get();
    if (!g || !g->IsAlive() || g->destroying_ || g->transform_->parent_) continue;
    const bool hit = allButKept ? g->sceneHandle_ != detail::kDontDestroyOnLoadScene : g->sceneHandle_ == handle;
    if (hit) DestroyObjectNow(g);
  }
}

void Engine::Impl::ApplyLoad(detail::PendingLoad& L) {
  if (L.unload) {
    detail::SceneData* s = nullptr;
    // Checked again because the active scene may have changed since the unload was queued. With
    // several scenes of the name, the one loaded last is taken.
    for (auto& sc : scenes)
      if (sc.name == L.name && sc.handle != activeScene) s = &sc;
    if (!s) return;
    // Copied because `s` points into the list that is about to be edited.
    const int h = s->handle;
    DestroySceneObjects(h, false);
    scenes.erase(std::remove_if(scenes.begin(), scenes.end(), [h](const detail::SceneData& d) { return d.handle == h; }),
                 scenes.end());
    return;
  }
  // Handles count upwards and are not reused before a reset, so a Scene value kept from an
  // unloaded scene does not come to mean a newer one.
  const int handle = nextSceneHandle++;
  if (L.mode == LoadSceneMode::Single) {
    DestroySceneObjects(0, true);
    scenes.clear();
    scenes.push_back(detail::SceneData{handle, L.name});
    activeScene = handle;
  } else {
    scenes.push_back(detail::SceneData{handle, L.name});
  }
  // The new scene is the creation scene while its builder runs. An additive load then puts the
  // previous one back, or the active scene if the previous one is gone.
  const int previousCreation = creationScene;
  creationScene = handle;
  if (L.build) Guard("the builder of scene", &L.name, [&] { L.build(); });
  creationScene = L.mode == LoadSceneMode::Single ? handle : (FindScene(previousCreation) ? previousCreation : activeScene);
  const Scene scene(handle);
  // A callback may add another while this runs: the size is read anew, so the new one is called
  // for this scene too, and entries are held by pointer, so `e` stays valid when the list grows.
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    detail::LoadedEntry* e = loaded[i].get();
    if (e->removed) continue;
    Guard("a scene-loaded callback", &L.name, [&] { e->fn(scene, L.mode); });
  }
  if (L.op) {
    L.op->SetProgress(1.0f);
    L.op->Complete();
  }
}

void Engine::Impl::ApplyLoads() {
  if (loads.empty()) return;
  // Fixed before the loop, so loads queued by a builder wait for the next call. With A and C held
  // back and B's builder queueing D, n is 3: A stays at 0, C moves to 1, slot 2 is erased, and A,
  // C, D remain.
  const std::size_t n = loads.size();
  std::size_t keep = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (loads[i].op && !loads[i].op->allowSceneActivation()) {
      loads[i].op->SetProgress(0.9f);
      if (keep != i) loads[keep] = std::move(loads[i]);
      ++keep;
      continue;
    }
    // Moved out first, since a builder that queues a load may reallocate the list.
    detail::PendingLoad L = std::move(loads[i]);
    ApplyLoad(L);
  }
  loads.erase(loads.begin() + static_cast<std::ptrdiff_t>(keep), loads.begin() + static_cast<std::ptrdiff_t>(n));
}

bool Scene::IsValid() const {
  // The kept objects' scene has no entry in `scenes`; a flag tells whether it exists.
  if (handle_ == detail::kDontDestroyOnLoadScene) return Engine::Get().impl().ddolExists;
  return Engine::Get().impl().FindScene(handle_) != nullptr;
}

// True while the builder is still running, because ApplyLoad lists the scene before building it.
bool Scene::isLoaded() const { return IsValid(); }

// The two fixed names are static so that a reference to them can be returned. A listed scene's
// name is good until the list changes.
const std::string& Scene::name() const {
  static const std::string empty;
  static const std::string ddol = "DontDestroyOnLoad";
  if (handle_ == detail::kDontDestroyOnLoadScene) return ddol;
  const detail::SceneData* s = Engine::Get().impl().FindScene(handle_);
  return s ? s->name : empty;
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  for (std::size_t i = 0; i < GameObject::SlotCount(); ++i) {
    GameObject* g = GameObject::SlotAt(i);
    if (g && g->sceneHandle_ == handle_ && !g->transform()->parent()) out.push_back(g);
  }
  return out;
}

int Scene::rootCount() const { return static_cast<int>(GetRootGameObjects().size()); }

void SceneManager::RegisterScene(std::string name, Builder build) {
  Engine::Get().impl().builders[std::move(name)] = std::move(build);
}

// Does not ask the resolver, so a name only it knows gives false here and can still be loaded.
bool SceneManager::IsRegistered(std::string_view name) {
  auto& b = Engine::Get().impl().builders;
  return b.find(name) != b.end();
}

void SceneManager::SetBuilderResolver(std::function<Builder(const std::string&)> resolver) {
  Engine::Get().impl().resolver = std::move(resolver);
}

namespace {
// The builder is fetched now, not when the load applies, so registering the name again afterwards
// does not change a load already queued.
bool QueueLoad(const std::string& name, LoadSceneMode mode, std::shared_ptr<AsyncOperation> op) {
  auto& I = Engine::Get().impl();
  SceneManager::Builder b = I.Lookup(name);
  if (!b) {
    Debug::LogError("Scene '" + name + "' cannot be loaded: no scene of that name is registered");
    return false;
  }
  I.loads.push_back(detail::PendingLoad{name, mode, std::move(b), std::move(op), false});
  return true;
}
}  // namespace

void SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) { QueueLoad(name, mode, nullptr); }

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
  auto op = std::make_shared<AsyncOperation>();
  if (!QueueLoad(name, mode, op)) return nullptr;
  return op;
}

// True means that the unload is queued; the objects live on until ApplyLoads runs.
bool SceneManager::UnloadScene(const std::string& name) {
  auto& I = Engine::Get().impl();
  for (const auto& s : I.scenes) {
    if (s.name == name && s.handle != I.activeScene) {
      detail::PendingLoad L;
      L.name = name;
      L.unload = true;
      I.loads.push_back(std::move(L));
      return true;
    }
  }
  Debug::LogWarning("UnloadScene: no loaded scene '" + name + "' other than the active one");
  return false;
}

Scene SceneManager::GetActiveScene() { return Scene(Engine::Get().impl().activeScene); }

bool SceneManager::SetActiveScene(Scene scene) {
  auto& I = Engine::Get().impl();
  // Refuses the scene of kept objects too, as it is not in the list.
  if (!I.FindScene(scene.handle())) return false;
  I.activeScene = scene.handle();
  I.creationScene = scene.handle();
  return true;
}

Scene SceneManager::GetSceneByName(std::string_view name) {
  for (const auto& s : Engine::Get().impl().scenes)
    if (s.name == name) return Scene(s.handle);
  return Scene();
}

int SceneManager::sceneCount() { return static_cast<int>(Engine::Get().impl().scenes.size()); }

Scene SceneManager::GetSceneAt(int index) {
  auto& s = Engine::Get().impl().scenes;
  if (index < 0 || index >= static_cast<int>(s.size())) return Scene();
  return Scene(s[static_cast<std::size_t>(index)].handle);
}

int SceneManager::AddSceneLoaded(LoadedCallback cb) {
  auto& I = Engine::Get().impl();
  auto e = std::make_unique<detail::LoadedEntry>();
  e->id = ++I.nextLoadedId;
  e->fn = std::move(cb);
  const int id = e->id;
  I.loaded.push_back(std::move(e));
  return id;
}

void SceneManager::RemoveSceneLoaded(int id) {
  auto& I = Engine::Get().impl();
  for (auto& e : I.loaded)
    if (e->id == id) {
      // Only marked, because a callback may remove itself or another while ApplyLoad walks the
      // list. The mark alone stops further calls.
      e->removed = true;
      I.hooksDirty = true;
    }
  I.MaybeCollect(Engine::Get().inFrame());
}

}  // namespace engine
