/*
 * Turns JSON scene descriptions and registered builders into loaded scenes, and tracks which scene
 * is active and which one new objects go to. LoadScene, LoadSceneAsync and UnloadScene only queue
 * a request, which ApplyLoads later carries out through ApplyLoad; UnloadSceneNow and CreateScene
 * act at once. An asynchronous load of a description is built some roots at a time by BuildSome,
 * and its objects are held back until ApplyLoad finishes them. Integer handles tie objects to
 * their scene.
 */
#include "engine/objects/scene.h"

#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/engine_impl.h"
#include "engine/objects/engine_access.h"
#include "engine/objects/template_build.h"
#include "engine/navigation/navigation.h"

namespace engine {

// ---------------------------------------------------------------------------
// Scene descriptions

namespace {

// Objects of a template tree, or -1 when it nests deeper than the limit.
long CountObjects(const nlohmann::json& node, int depth) {
  // A root comes in at depth 1, so kMaxDepth levels pass and one more fails. A root with two
  // children, one of them with a child of its own, counts 1 + 1 + 2 = 4.
  if (depth > SceneDescription::kMaxDepth) return -1;
  long n = 1;
  auto it = node.find("children");
  if (it == node.end() || !it->is_array()) return n;
  for (const auto& child : *it) {
    if (!child.is_object()) continue;  // the builder skips it with a warning
    const long c = CountObjects(child, depth + 1);
    if (c < 0) return -1;
    n += c;
  }
  return n;
}

}  // namespace

std::shared_ptr<const SceneDescription> SceneDescription::Parse(std::string_view text, std::string_view origin) {
  const std::string where(origin);
  auto fail = [&](const std::string& why) -> std::shared_ptr<const SceneDescription> {
    Debug::LogError("Scene file '" + where + "': " + why);
    return nullptr;
  };
  nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) return fail("broken JSON");
  if (!j.is_object()) return fail("the top level is not an object");
  if (auto f = j.find("format"); f != j.end() && !(f->is_number_integer() && f->get<std::int64_t>() == 1))
    return fail("unknown format (1 is read)");
  auto roots = j.find("roots");
  if (roots == j.end() || !roots->is_array()) return fail("\"roots\" must be an array of objects");
  auto d = std::make_shared<SceneDescription>();
  d->name_ = where;
  if (auto n = j.find("name"); n != j.end()) {
    if (!n->is_string()) return fail("\"name\" must be a text");
    d->name_ = n->get<std::string>();
  }
  if (auto nav = j.find("navigation"); nav != j.end()) {
    if (!nav->is_object()) return fail("\"navigation\" must be an object");
    d->navigation_ = std::move(*nav);
  }
  auto list = std::make_shared<std::vector<nlohmann::json>>();
  for (auto& r : *roots) {
    if (!r.is_object()) return fail("\"roots\" must be an array of objects");
    // Counted once here, before the root is moved out of j, so that a load can budget and report
    // progress without walking the tree again.
    const long count = CountObjects(r, 1);
    if (count < 0) return fail("objects nested deeper than " + std::to_string(kMaxDepth) + " levels");
    d->sizes_.push_back(static_cast<std::size_t>(count));
    d->total_ += static_cast<std::size_t>(count);
    list->push_back(std::move(r));
  }
  d->roots_ = std::move(list);
  return d;
}

std::shared_ptr<const SceneDescription> SceneDescription::WithNavMesh(std::vector<std::uint8_t> file) const {
  auto d = std::make_shared<SceneDescription>(*this);
  d->navMesh_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(file));
  return d;
}

// ---------------------------------------------------------------------------
// Loading

void Engine::Impl::ResetScenes() {
  // One nameless scene with handle 1 exists from the start, so objects have a scene before any
  // load; the next scene gets handle 2.
  scenes.clear();
  scenes.push_back(detail::SceneData{1, ""});
  activeScene = creationScene = 1;
  nextSceneHandle = 2;
  ddolExists = false;
  loadBudget = SceneManager::kDefaultLoadBudget;
  // What the layers registered goes too: their installs register it again.
  builders.clear();
  descriptions.clear();
  describer = nullptr;
  resolver = nullptr;
}

// The pointer goes into scenes, so it holds only until a scene is added or removed.
detail::SceneData* Engine::Impl::FindScene(int handle) {
  for (auto& s : scenes)
    if (s.handle == handle) return &s;
  return nullptr;
}

// Registered names win over the sources: builders first, then descriptions, then the describer,
// and the resolver last. When none of them knows the name the result is empty, which callers test
// as false.
detail::SceneSource Engine::Impl::Lookup(const std::string& name) {
  detail::SceneSource src;
  if (auto it = builders.find(name); it != builders.end()) {
    src.build = it->second;
    return src;
  }
  if (auto it = descriptions.find(name); it != descriptions.end()) {
    src.desc = it->second;
    return src;
  }
  if (describer) {
    Guard("the scene description source", nullptr, [&] { src.desc = describer(name); });
    if (src.desc) return src;
  }
  if (resolver) Guard("the scene resolver", nullptr, [&] { src.build = resolver(name); });
  return src;
}

bool Engine::Impl::IsBuildingHandle(int handle) const {
  if (handle == 0) return false;
  for (const auto& l : loads)
    if (l.handle == handle) return true;
  return false;
}

// With allButKept, destroys the roots of all scenes except the kept objects, the scene `spare` and
// scenes still being built; otherwise only the roots of `handle`. Children go with their root,
// whatever handle they carry. The loop is by index because callbacks may add objects, and
// destroyed ones leave null slots.
void Engine::Impl::DestroySceneObjects(int handle, bool allButKept, int spare) {
  for (std::size_t i = 0; i < objects.size(); ++i) {
    GameObject* g = objects[i].get();
    if (!g || !g->IsAlive() || g->destroying_ || g->transform_->parent_) continue;
    // Scenes still being built belong to no loaded scene yet.
    if (allButKept && (g->sceneHandle_ == spare || IsBuildingHandle(g->sceneHandle_))) continue;
    const bool hit = allButKept ? g->sceneHandle_ != detail::kDontDestroyOnLoadScene : g->sceneHandle_ == handle;
    if (hit) DestroyObjectNow(g);
  }
}

namespace {

// Builds a whole description at once (a load that is not asynchronous).
SceneManager::Builder BuilderOf(std::shared_ptr<const SceneDescription> d, bool single) {
  // creationScene is read inside the lambda because ApplyLoad sets it to the new scene just before
  // running this. Holding d keeps the description alive until then, even if the name is registered
  // anew.
  return [d, single] {
    std::vector<GameObject*> built, roots;
    for (std::size_t i = 0; i < d->rootCount(); ++i) roots.push_back(detail::BuildHeld(d->root(i), built));
    detail::FinishHeld(built, roots);
    NavMesh::ApplyLoadedScene(*d, Engine::Get().impl().creationScene, single);
  };
}

}  // namespace

// Builds whole roots until the budget, shared by the loads of one ApplyLoads call, is used up;
// returns true once no root is left. With a budget of 100 and roots of 60, 60 and 10 objects, the
// first call builds two (100, 40, -20) and reports 0.9 * 120 / 130, about 0.83; the next builds
// the last.
bool Engine::Impl::BuildSome(detail::PendingLoad& L, int& budget) {
  const SceneDescription& d = *L.desc;
  // A finished load that waits for activation passes here each time. A description without roots
  // leaves with handle 0, and ApplyLoad then gives it one.
  if (L.nextRoot >= d.rootCount()) return true;
  if (!L.handle) L.handle = nextSceneHandle++;
  const int previous = creationScene;
  creationScene = L.handle;
  std::vector<GameObject*> built;
  // At least one root per frame, so that a load always advances.
  bool first = true;
  while (L.nextRoot < d.rootCount() && (first || budget > 0)) {
    first = false;
    built.clear();
    GameObject* root = detail::BuildHeld(d.root(L.nextRoot), built);
    for (GameObject* g : built) {
      // Kept as handles, since an object may be destroyed before its scene is activated; ApplyLoad
      // leaves those out.
      EngineAccess::HideHeld(g);
      L.built.emplace_back(g);
    }
    L.roots.emplace_back(root);
    budget -= static_cast<int>(d.objectCount(L.nextRoot));
    L.builtObjects += d.objectCount(L.nextRoot);
    ++L.nextRoot;
  }
  creationScene = FindScene(previous) ? previous : activeScene;
  const float share = d.objectCount() ? static_cast<float>(L.builtObjects) / static_cast<float>(d.objectCount()) : 1.0f;
  L.op->SetProgress(0.9f * share);
  return L.nextRoot >= d.rootCount();
}

void Engine::Impl::ApplyLoad(detail::PendingLoad& L) {
  if (L.unload) {
    // Looked up again because the scene may have gone or become active since the request. Of
    // several scenes with this name, the last in the list is taken.
    detail::SceneData* s = nullptr;
    for (auto& sc : scenes)
      if (sc.name == L.name && sc.handle != activeScene) s = &sc;
    if (!s) return;
    // Copied out, since callbacks run by the destruction may change scenes and leave s dangling.
    const int h = s->handle;
    DestroySceneObjects(h, false);
    NavMesh::OnSceneUnloaded(h);
    scenes.erase(std::remove_if(scenes.begin(), scenes.end(), [h](const detail::SceneData& d) { return d.handle == h; }),
                 scenes.end());
    return;
  }
  // A description built over frames enters under the handle its objects carry.
  const int handle = L.desc && L.handle ? L.handle : nextSceneHandle++;
  if (L.mode == LoadSceneMode::Single) {
    // The old objects go before the scene list changes, so their OnDestroy still finds the old
    // scenes. `handle` is spared because this load's own roots may be built already, and
    // IsBuildingHandle no longer reports them.
    DestroySceneObjects(0, true, handle);
    scenes.clear();
    scenes.push_back(detail::SceneData{handle, L.name});
    activeScene = handle;
  } else {
    scenes.push_back(detail::SceneData{handle, L.name});
  }
  const int previousCreation = creationScene;
  creationScene = handle;
  if (L.desc) {
    std::vector<GameObject*> built, roots;
    for (const auto& r : L.built)
      if (r) built.push_back(r.get());
    for (const auto& r : L.roots)
      if (r) roots.push_back(r.get());
    Guard("the objects of scene", &L.name, [&] { detail::FinishHeld(built, roots); });
    NavMesh::ApplyLoadedScene(*L.desc, handle, L.mode == LoadSceneMode::Single);
  } else if (L.build) {
    Guard("the builder of scene", &L.name, [&] { L.build(); });
  }
  // After a single load new objects go to the new scene; after an additive one they go where they
  // went before, or to the active scene if that one has gone.
  creationScene = L.mode == LoadSceneMode::Single ? handle : (FindScene(previousCreation) ? previousCreation : activeScene);
  const Scene scene(handle);
  // By index, as a callback may add another, which is then called for this scene too. Entries are
  // held by pointer, so e survives the list growing.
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
  // Only the loads present now are handled; those queued by callbacks land behind n and wait for
  // the next call. Loads not ready are shifted to the front: with A and C waiting, B applied and D
  // queued meanwhile, keep ends at 2, slot 2 is erased (n is 3), and A, C, D remain.
  const std::size_t n = loads.size();
  std::size_t keep = 0;
  int budget = loadBudget;
  for (std::size_t i = 0; i < n; ++i) {
    if (loads[i].desc && loads[i].op) {
      // Built a budget per frame; activated in the frame its last root is built.
      const bool complete = BuildSome(loads[i], budget);
      if (!complete || !loads[i].op->allowSceneActivation()) {
        if (keep != i) loads[keep] = std::move(loads[i]);
        ++keep;
        continue;
      }
      // Moved to a local first, because code run by ApplyLoad may queue loads and reallocate the
      // vector. The old slot's handle is zeroed, as moving an int leaves its value and the scene
      // would still count as being built.
      detail::PendingLoad L = std::move(loads[i]);
      loads[i].handle = 0;
      ApplyLoad(L);
      continue;
    }
    // A builder runs in one go, so its load stands at 0.9 until activation is allowed. Loads
    // behind it are not held up.
    if (loads[i].op && !loads[i].op->allowSceneActivation()) {
      loads[i].op->SetProgress(0.9f);
      if (keep != i) loads[keep] = std::move(loads[i]);
      ++keep;
      continue;
    }
    detail::PendingLoad L = std::move(loads[i]);
    ApplyLoad(L);
  }
  loads.erase(loads.begin() + static_cast<std::ptrdiff_t>(keep), loads.begin() + static_cast<std::ptrdiff_t>(n));
}

bool Scene::IsValid() const {
  if (handle_ == detail::kDontDestroyOnLoadScene) return Engine::Get().impl().ddolExists;
  return Engine::Get().impl().FindScene(handle_) != nullptr;
}

bool Scene::isLoaded() const { return IsValid(); }

// For a loaded scene the reference points into the scene list, so copy the name before anything
// that loads or unloads.
const std::string& Scene::name() const {
  static const std::string empty;
  static const std::string ddol = "DontDestroyOnLoad";
  if (handle_ == detail::kDontDestroyOnLoadScene) return ddol;
  const detail::SceneData* s = Engine::Get().impl().FindScene(handle_);
  return s ? s->name : empty;
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  GetRootGameObjects(out);
  return out;
}

void Scene::GetRootGameObjects(std::vector<GameObject*>& out) const {
  out.clear();
  for (std::size_t i = 0; i < GameObject::SlotCount(); ++i) {
    GameObject* g = GameObject::SlotAt(i);
    if (g && g->sceneHandle_ == handle_ && !g->transform()->parent()) out.push_back(g);
  }
}

int Scene::rootCount() const { return static_cast<int>(GetRootGameObjects().size()); }

void SceneManager::RegisterScene(std::string name, Builder build) {
  auto& I = Engine::Get().impl();
  if (auto it = I.descriptions.find(name); it != I.descriptions.end()) I.descriptions.erase(it);
  I.builders[std::move(name)] = std::move(build);
}

void SceneManager::RegisterScene(std::string name, std::shared_ptr<const SceneDescription> scene) {
  auto& I = Engine::Get().impl();
  // Lookup asks the builders first, so an older builder would hide the description. A null scene
  // thereby removes the name from both maps.
  if (auto it = I.builders.find(name); it != I.builders.end()) I.builders.erase(it);
  if (!scene) {
    I.descriptions.erase(name);
    return;
  }
  I.descriptions[std::move(name)] = std::move(scene);
}

// Looks at the two maps only: a name that just the describer or resolver can supply reads false
// here but true from CanStreamedLevelBeLoaded.
bool SceneManager::IsRegistered(std::string_view name) {
  auto& I = Engine::Get().impl();
  return I.builders.find(name) != I.builders.end() || I.descriptions.find(name) != I.descriptions.end();
}

void SceneManager::SetDescriptionSource(DescriptionSource source) {
  Engine::Get().impl().describer = std::move(source);
}

bool SceneManager::CanStreamedLevelBeLoaded(std::string_view name) {
  return static_cast<bool>(Engine::Get().impl().Lookup(std::string(name)));
}

void SceneManager::SetLoadBudget(int objectsPerFrame) { Engine::Get().impl().loadBudget = std::max(1, objectsPerFrame); }

int SceneManager::loadBudget() { return Engine::Get().impl().loadBudget; }

void SceneManager::SetBuilderResolver(std::function<Builder(const std::string&)> resolver) {
  Engine::Get().impl().resolver = std::move(resolver);
}

namespace {
bool QueueLoad(const std::string& name, LoadSceneMode mode, std::shared_ptr<AsyncOperation> op) {
  auto& I = Engine::Get().impl();
  // The source is fixed now, so registering the name again before the load is applied does not
  // change what this load builds.
  detail::SceneSource src = I.Lookup(name);
  if (!src) {
    Debug::LogError("Scene '" + name + "' cannot be loaded: no scene of that name is registered");
    return false;
  }
  detail::PendingLoad L;
  L.name = name;
  L.mode = mode;
  if (src.desc && op) {
    L.desc = std::move(src.desc);
    op->SetProgress(0.0f);
  } else {
    L.build = src.desc ? BuilderOf(std::move(src.desc), mode == LoadSceneMode::Single) : std::move(src.build);
  }
  L.op = std::move(op);
  I.loads.push_back(std::move(L));
  return true;
}
}  // namespace

void SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) { QueueLoad(name, mode, nullptr); }

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
  auto op = std::make_shared<AsyncOperation>();
  if (!QueueLoad(name, mode, op)) return nullptr;
  return op;
}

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

// Unlike UnloadScene, this may take the active scene, and so it asks for a second loaded scene to
// pass the role to. Callbacks of the destroyed objects run before it returns.
bool SceneManager::UnloadSceneNow(const std::string& name) {
  auto& I = Engine::Get().impl();
  int handle = 0;
  for (const auto& s : I.scenes)
    if (s.name == name) {
      handle = s.handle;
      break;
    }
  if (!handle || I.scenes.size() < 2) {
    Debug::LogWarning("UnloadSceneNow: no loaded scene '" + name + "' beside another loaded scene");
    return false;
  }
  I.DestroySceneObjects(handle, false);
  std::erase_if(I.scenes, [handle](const detail::SceneData& d) { return d.handle == handle; });
  NavMesh::OnSceneUnloaded(handle);
  // The active scene passes to the first scene left.
  if (I.activeScene == handle) {
    I.activeScene = I.scenes.front().handle;
    NavMesh::OnActiveScene(I.activeScene);
  }
  if (I.creationScene == handle) I.creationScene = I.activeScene;
  I.MaybeCollect(Engine::Get().inFrame());
  return true;
}

// The new scene becomes neither the active nor the creation scene. Loads make no such check on
// names, so additive loads can still give two scenes one name; GetSceneByName then returns the
// first.
Scene SceneManager::CreateScene(const std::string& name) {
  auto& I = Engine::Get().impl();
  if (name.empty()) {
    Debug::LogError("CreateScene: a scene needs a name");
    return Scene();
  }
  for (const auto& s : I.scenes)
    if (s.name == name) {
      Debug::LogError("CreateScene: a scene named '" + name + "' is loaded already");
      return Scene();
    }
  const int handle = I.nextSceneHandle++;
  I.scenes.push_back(detail::SceneData{handle, name});
  return Scene(handle);
}

Scene SceneManager::GetActiveScene() { return Scene(Engine::Get().impl().activeScene); }

bool SceneManager::SetActiveScene(Scene scene) {
  auto& I = Engine::Get().impl();
  if (!I.FindScene(scene.handle())) return false;
  I.activeScene = scene.handle();
  I.creationScene = scene.handle();
  NavMesh::OnActiveScene(scene.handle());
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
      // Flagged instead of erased, as the call may come from a callback while ApplyLoad walks the
      // list; the walk then skips the entry.
      e->removed = true;
      I.hooksDirty = true;
    }
  I.MaybeCollect(Engine::Get().inFrame());
}

}  // namespace engine
