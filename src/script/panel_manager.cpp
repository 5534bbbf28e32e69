#include "script/panel_manager.h"

#include <algorithm>
#include <cstdio>

#include <memory>
#include <vector>

#include "core/component_ctrl.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/resources/resources.h"
#include "engine/objects/template.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"
#include "lua/script_faults.h"
#include "lua/state.h"
#include "script/auto_adjust_all_screen.h"
#include "script/components.h"
#include "script/lua_behaviour.h"
#include "script/lua_manager.h"

namespace script {
namespace {

using engine::GameObject;
using engine::Ref;

// An open panel's record. The records are kept when their panels close and
// serve the next panels (a name keeps its room), so that opening a panel
// once warm allocates nothing for its record. Few panels are open at once:
// the records are searched in order.
struct Entry {
  std::string name;
  Ref<GameObject> panel;
  std::int64_t id = 0;
  bool fromBundle = false;
  bool open = false;
  // Closed, but its name is still being handed to the resource layer.
  bool releasing = false;
};

// Built-in templates read straight from the data folder's Resources/, kept as
// inactive prototypes, when no resource layer is wired.
class BuiltInResources final : public PanelResources {
 public:
  void LoadPrefabAsync(const std::string& name, std::function<void(GameObject*)> done) override {
    RequestPrefab(name, std::move(done));
  }
  void RequestPrefab(const std::string& name, Loaded done) override {
    GameObject* p = LoadFromLocalRes(name);
    if (done) done(p);
  }
  GameObject* LoadFromLocalRes(const std::string& path) override {
    if (auto it = cache_.find(path); it != cache_.end() && it->second) return it->second.get();
    auto t = engine::Resources::LoadTemplate(path);
    if (!t || !t->get().valid()) return nullptr;
    GameObject* proto = engine::Object::Instantiate(t->get());
    if (!proto) return nullptr;
    // The prototype stands for the template: it keeps the template's name.
    std::string name = proto->name();
    name.erase(name.rfind("(Clone)"));
    proto->SetName(std::move(name));
    proto->SetActive(false);
    engine::Object::DontDestroyOnLoad(proto);
    cache_[path] = Ref<GameObject>(proto);
    return proto;
  }
  void ReleaseResource(const std::string&) override {}

 private:
  std::map<std::string, Ref<GameObject>> cache_;
};

struct Registry {
  Ref<PanelManager> instance;
  Ref<engine::Transform> panelRoot;
  // Stable records (pointers into them survive new ones).
  std::vector<std::unique_ptr<Entry>> entries;
  PanelResources* resources = nullptr;
  BuiltInResources builtIn;
  std::function<void()> ensureUiRoot;
  std::function<engine::Camera*()> uiCamera;
  // The script state whose panels the last Clear ended (the session that
  // returned to the launcher): what it asks for after that is not opened.
  std::weak_ptr<lua::StateCore> cleared;
  // Panels closed or cleared whose destruction still waits for the end of
  // the frame (dropped once gone).
  std::vector<Ref<GameObject>> closing;

  PanelResources& res() { return resources ? *resources : static_cast<PanelResources&>(builtIn); }
};

Registry& R() {
  static Registry r;
  return r;
}

Entry* FindOpen(std::string_view name) {
  for (const auto& e : R().entries)
    if (e->open && e->name == name) return e.get();
  return nullptr;
}

Entry* FindOpen(std::int64_t id) {
  for (const auto& e : R().entries)
    if (e->open && e->id == id) return e.get();
  return nullptr;
}

// A closed record (or a new one) for a panel.
Entry& TakeEntry() {
  for (const auto& e : R().entries)
    if (!e->open && !e->releasing) return *e;
  return *R().entries.emplace_back(std::make_unique<Entry>());
}

void Unregister(Entry& e) {
  e.open = false;
  e.panel.reset();
  e.id = 0;
}

// A panel destroyed by the manager is gone at the end of the frame.
void NoteClosing(GameObject* panel) {
  auto& c = R().closing;
  c.erase(std::remove_if(c.begin(), c.end(), [](const Ref<GameObject>& p) { return !p; }), c.end());
  c.emplace_back(panel);
}

// A panel of the name comes while one closed under that name still waits for
// its destruction: the script table both share hears the old one's end now,
// before the new one's Awake. Told at the end of the frame, it would clear
// what the new panel has just set in it (its panel, its widgets).
void EndClosingModules(std::string_view objectName) {
  std::vector<Ref<LuaBehaviour>> told;
  for (const Ref<GameObject>& p : R().closing) {
    if (!p || p->name() != objectName) continue;
    for (LuaBehaviour* b : p->GetComponents<LuaBehaviour>()) told.emplace_back(b);
  }
  for (const Ref<LuaBehaviour>& b : told)
    if (b) b->EndModuleNow();
}

// The kept requests on their way through a load, and those free for the
// next. Never destroyed: a completion that a static destructor drops (a load
// still waiting at exit) still finds them.
struct Requests {
  std::vector<std::unique_ptr<PanelManager::Request>> all;
  std::vector<PanelManager::Request*> free;
};
Requests& Reqs() {
  static auto* r = new Requests;
  return *r;
}

}  // namespace

// One CreatePanel call on its way through the template's load. The requests
// are kept and serve the next calls (the name keeps its room); a request is
// shared by the load's copies of its completion and goes back to the free
// list when the last copy goes.
struct PanelManager::Request {
  std::string name;
  Created onCreated;        // a native requester's
  Failed onFailed;          // and its notice that no panel comes
  Needs needs;              // and what it needs on the panel
  lua::LuaFunction fn;      // a script requester's function and self
  lua::LuaTable table;
  bool isLocal = false;
  bool script = false;
  int holds = 0;
  // A script requester's state (unset when it gave neither function nor self).
  std::weak_ptr<lua::StateCore> session;
  bool hasSession = false;
};

namespace {
std::weak_ptr<lua::StateCore> CoreOfState(lua_State* L) {
  return L ? lua::CoreOf(L)->self : std::weak_ptr<lua::StateCore>();
}

// A script request of a session whose panels the return to the launcher
// has cleared. Opening the panel then would register it for nobody, and the
// next session could not open that name.
bool OfEndedSession(const PanelManager::Request& r) {
  if (!r.hasSession) return false;
  const std::shared_ptr<lua::StateCore> core = r.session.lock();
  const std::shared_ptr<lua::StateCore> cleared = R().cleared.lock();
  return core && cleared == core;
}
}  // namespace

// The completion handed to the load: a counted hold on its request (the
// load's callbacks keep their targets in the callbacks' pool).
class PanelManager::Arrival {
 public:
  explicit Arrival(Request* r) noexcept : req_(r) { ++req_->holds; }
  Arrival(const Arrival& o) noexcept : req_(o.req_) { ++req_->holds; }
  Arrival& operator=(const Arrival&) = delete;
  ~Arrival() {
    if (--req_->holds > 0) return;
    req_->name.clear();
    req_->onCreated = nullptr;
    req_->onFailed = nullptr;
    req_->needs = nullptr;
    req_->fn.Release();
    req_->table.Release();
    req_->session.reset();
    req_->hasSession = false;
    Reqs().free.push_back(req_);
  }
  void operator()(GameObject* prefab) const { Arrive(*req_, prefab); }

 private:
  Request* req_;
};

namespace {
PanelManager::Request* TakeRequest() {
  auto& free = Reqs().free;
  if (free.empty()) return Reqs().all.emplace_back(std::make_unique<PanelManager::Request>()).get();
  PanelManager::Request* r = free.back();
  free.pop_back();
  return r;
}
}  // namespace

void PanelManager::SetResources(PanelResources* resources) { R().resources = resources; }
void PanelManager::SetUiRoot(std::function<void()> ensureRoot, std::function<engine::Camera*()> uiCamera) {
  R().ensureUiRoot = std::move(ensureRoot);
  R().uiCamera = std::move(uiCamera);
}

void PanelManager::ResetForTests() {
  R().instance.reset();
  R().panelRoot.reset();
  for (const auto& e : R().entries) Unregister(*e);
  R().cleared.reset();
  R().closing.clear();
}

PanelManager* PanelManager::GetInst(GameObject* host) {
  RegisterComponents();
  if (R().instance) return R().instance.get();
  PanelManager* pm = core::MyComponentCtrl::Attach<PanelManager>("_PanelManager", false, host, true, true);
  R().instance = Ref<PanelManager>(pm);
  if (!Parent()) engine::Debug::LogError("PanelManager Error: Parent = null");
  return pm;
}

engine::Transform* PanelManager::Parent() {
  if (!R().panelRoot) {
    if (R().ensureUiRoot) R().ensureUiRoot();
    if (GameObject* root = GameObject::FindWithTag("GUIRoot")) R().panelRoot = Ref<engine::Transform>(root->transform());
  }
  return R().panelRoot.get();
}

engine::Camera* PanelManager::UICamera() {
  if (R().ensureUiRoot) R().ensureUiRoot();
  return R().uiCamera ? R().uiCamera() : nullptr;
}

std::string PanelManager::ShortName(const std::string& name) {
  std::string s;
  ShortNameInto(name, s);
  return s;
}

void PanelManager::ShortNameInto(std::string_view name, std::string& out) {
  // Only the last part is copied.
  if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  out.assign(name);
  static constexpr std::string_view ext = ".kyrel3d";
  for (std::size_t p; (p = out.find(ext)) != std::string::npos;) out.erase(p, ext.size());
}

bool PanelManager::IsOpen(const std::string& name) { return FindOpen(name) != nullptr; }
GameObject* PanelManager::Find(const std::string& name) {
  Entry* e = FindOpen(name);
  return e ? e->panel.get() : nullptr;
}
bool PanelManager::IsFromBundle(GameObject* panel) {
  if (!Ref<GameObject>(panel)) return false;
  const Entry* e = FindOpen(panel->GetInstanceID());
  return e && e->fromBundle;
}
std::size_t PanelManager::OpenCount() {
  std::size_t n = 0;
  for (const auto& e : R().entries) n += e->open ? 1 : 0;
  return n;
}
// One record answers both ways: by name and by panel.
std::size_t PanelManager::ReverseCount() { return OpenCount(); }

void PanelManager::LoadPrefab(const std::string& name, PanelResources::Loaded onLoaded, bool isLocal) {
  RegisterComponents();
  if (!isLocal) {
    // The resource layer always gets a callback, whether or not it has a target.
    if (!onLoaded) onLoaded = [](GameObject*) {};
    R().res().RequestPrefab(name, std::move(onLoaded));
    return;
  }
  // A built-in template that is not there goes on as none: the arrival logs
  // it and tells a requester that waits for its panel.
  GameObject* prefab = R().res().LoadFromLocalRes(name);
  if (onLoaded) onLoaded(prefab);
}

void PanelManager::CreatePanel(const std::string& name, Created onCreated, bool isLocal, Failed onFailed,
                               Needs needs) {
  Request* r = TakeRequest();
  r->name.assign(name);
  r->onCreated = std::move(onCreated);
  r->onFailed = std::move(onFailed);
  r->needs = std::move(needs);
  r->isLocal = isLocal;
  r->script = false;
  LoadPrefab(r->name, Arrival(r), isLocal);
}

void PanelManager::CreatePanel(std::string_view name, const lua::LuaFunction& fn, const lua::LuaTable& table) {
  // The function and its self are held only until the one call.
  Request* r = TakeRequest();
  r->name.assign(name);
  r->fn = fn;
  r->table = table;
  r->isLocal = false;
  r->script = true;
  lua_State* L = fn.IsAlive() ? fn.state() : table.IsAlive() ? table.state() : nullptr;
  r->session = CoreOfState(L);
  r->hasSession = L != nullptr;
  LoadPrefab(r->name, Arrival(r), false);
}

void PanelManager::Arrive(Request& r, GameObject* prefab) {
  // A script's panel: what its opening logs (a template that did not load,
  // a panel open already) is that script's error.
  const lua::ScriptFaults::OnBehalf behalf(r.script);
  if (r.script && OfEndedSession(r)) {
    engine::Debug::LogWarning("[PanelManager] " + r.name +
                              " was asked for by a script session that has ended: not opened");
    // The arrival took a reference on the template that no panel will give back.
    if (Ref<GameObject>(prefab)) R().res().ReleaseResource(r.name);
    return;
  }
  GameObject* panel = InstantiatePanel(prefab, r.name, !r.isLocal);
  if (panel && !r.script && r.needs) {
    if (const std::string lacks = r.needs(panel); !lacks.empty()) {
      // A damaged template: the panel would stand open for good with nothing
      // its requester can use, and keep its name from the next request. It
      // goes (giving back its bundle; a built-in template holds none) and
      // the requester hears of it as of a template that did not load.
      engine::Debug::LogError("[PanelManager] " + ShortName(r.name) + " " + lacks + "; it is closed");
      ClosePanelUI(panel, r.isLocal);
      panel = nullptr;
    }
  }
  if (!panel) {
    // A native requester that waits for its panel is told at once.
    if (!r.script && r.onFailed) {
      const Failed failed = std::move(r.onFailed);
      r.onFailed = nullptr;
      failed();
    }
    return;
  }
  if (!r.script) {
    if (r.onCreated) r.onCreated(panel);
    return;
  }
  auto* canvas = panel->GetComponent<engine::Canvas>();
  if (!canvas) canvas = panel->AddComponent<engine::Canvas>();
  canvas->overrideSorting = true;
  if (!panel->GetComponent<engine::GraphicRaycaster>()) panel->AddComponent<engine::GraphicRaycaster>();
  if (r.fn.IsAlive()) r.fn.Invoke<void>(r.table, panel);
  r.fn.Release();
  r.table.Release();
}

GameObject* PanelManager::InstantiatePanel(GameObject* prefab, const std::string& name, bool fromBundle) {
  if (!Ref<GameObject>(prefab)) {
    engine::Debug::LogError("PanelManager::LoadPrefab::InvalidPrefab, path=" + name +
                            ", local=" + (fromBundle ? "False" : "True"));
    return nullptr;
  }
  if (Entry* e = FindOpen(name)) {
    if (e->panel) {
      engine::Debug::LogError(prefab->name() + " panel has existed that can NOT create again");
      // This arrival took a reference on the template that no panel will
      // give back: return it now.
      if (fromBundle) R().res().ReleaseResource(name);
      return nullptr;
    }
    // The registered panel was destroyed without ClosePanelUI: forget it
    // (and return its template) so the name can open again.
    const bool staleFromBundle = e->fromBundle;
    Unregister(*e);
    if (staleFromBundle) R().res().ReleaseResource(name);
  }
  {
    static std::string objectName;
    ShortNameInto(name, objectName);
    EndClosingModules(objectName);
  }
  if (!Ref<GameObject>(prefab)) return nullptr;
  // The ending modules ran script code, which may have opened a panel of
  // this name (a panel asked for again from its OnDestroy): that one stands,
  // and this arrival is a second request for an open panel.
  if (const Entry* e = FindOpen(name); e && e->panel) {
    engine::Debug::LogError(prefab->name() + " panel has existed that can NOT create again");
    if (fromBundle) R().res().ReleaseResource(name);
    return nullptr;
  }
  GameObject* panel = engine::Object::Instantiate(prefab);
  if (!panel) return nullptr;
  // The copy of a template (kept inactive) stays inactive until it is
  // registered, named, on the UI layer, under the panel root and fitted: the
  // behaviours it carries wake when it is set active, and a LuaBehaviour
  // among them calls the script module named like its object. Woken at once,
  // it would call the module of the copy's first name ("X(Clone)"), which
  // no script has, and the panel's module would never hear its Awake.
  Entry& e = TakeEntry();
  e.name.assign(name);
  e.panel = Ref<GameObject>(panel);
  e.id = panel->GetInstanceID();
  e.fromBundle = fromBundle;
  e.open = true;
  {
    // Written over the copy's name, in its room (main thread only).
    static std::string shortName;
    ShortNameInto(name, shortName);
    panel->AssignName(shortName);
  }
  panel->SetLayer(kUILayer);
  engine::Transform* t = panel->transform();
  t->SetParent(Parent(), true);
  t->SetLocalScale(engine::Vector3(1.0f));
  t->SetLocalPosition(engine::Vector3(0.0f));
  if (auto* rt = panel->rectTransform()) {
    // A panel's root takes its size from the root it hangs under (stretched
    // over it by its anchors): a size of its own is dropped here, and a root
    // that does not stretch then has no size and shows nothing.
    if (const engine::Vector2 own = rt->sizeDelta(); own.x != 0.0f || own.y != 0.0f) {
      char size[64];
      std::snprintf(size, sizeof size, "%gx%g", static_cast<double>(own.x), static_cast<double>(own.y));
      engine::Debug::LogWarning("[PanelManager] the root of panel " + std::string(name) + " has a size of its own (" +
                                size + "), which the panel manager sets to 0x0: stretch the root with its anchors "
                                "and give the size to a child (docs/ui.md, adding a panel)");
    }
    rt->SetSizeDelta(engine::Vector2(0.0f));
    FitWideScreen(panel);
  }
  panel->SetActive(true);
  if (!Ref<GameObject>(panel)) return nullptr;
  if (!panel->GetComponent<LuaBehaviour>()) panel->AddComponent<LuaBehaviour>();
  return Ref<GameObject>(panel) ? panel : nullptr;
}

void PanelManager::FitWideScreen(GameObject* panel) {
  const int w = engine::Screen::width();
  const int h = engine::Screen::height();
  if (h <= 0) return;
  if (!(static_cast<float>(w) / static_cast<float>(h) > 2.0f)) return;
  const float inset = static_cast<float>(w - 2 * h) * 0.5f * 750.0f / static_cast<float>(h);
  auto* rt = panel->rectTransform();
  rt->SetAnchorMin(engine::Vector2(0.0f, rt->anchorMin().y));
  rt->SetAnchorMax(engine::Vector2(0.0f, rt->anchorMax().y));
  rt->SetInsetAndSizeFromParentEdge(engine::RectTransform::Edge::Left, inset, 1500.0f);
  for (AutoAdjustAllScreen* a : panel->GetComponentsInChildren<AutoAdjustAllScreen>(true)) {
    auto* r = a->gameObject()->rectTransform();
    if (!r) continue;
    engine::Vector2 mn = r->offsetMin(), mx = r->offsetMax();
    switch (a->Align) {
      case AllScreenAlignment::LEFT: mn.x -= inset; mx.x -= inset; break;
      case AllScreenAlignment::RIGHT: mn.x += inset; mx.x += inset; break;
      case AllScreenAlignment::LEFT_AND_RIGHT: mn.x -= inset; mx.x += inset; break;
      default: continue;
    }
    r->SetOffsetMin(mn);
    r->SetOffsetMax(mx);
  }
}

void PanelManager::ClosePanelUI(GameObject* panel, bool keepResource) {
  if (!Ref<GameObject>(panel)) return;
  if (Entry* e = FindOpen(panel->GetInstanceID())) {
    Unregister(*e);
    if (!keepResource) {
      // The record is not reused while its name is being handed on.
      e->releasing = true;
      R().res().ReleaseResource(e->name);
      e->releasing = false;
    }
  }
  engine::Object::Destroy(panel);
  NoteClosing(panel);
}

void PanelManager::Clear() {
  for (const auto& e : R().entries) {
    if (e->open && e->panel) {
      engine::Object::Destroy(e->panel.get());
      NoteClosing(e->panel.get());
    }
    Unregister(*e);
  }
  LuaManager* scripts = LuaManager::Find();
  lua::State* s = scripts ? scripts->state() : nullptr;
  R().cleared = CoreOfState(s ? s->L() : nullptr);
}

namespace {
// The panel registry and its resources.
[[maybe_unused]] const engine::ResetRegistration kReset{"script::PanelManager", engine::reset_rank::kScript, [] {
  PanelManager::ResetForTests();
  PanelManager::SetResources(nullptr);
  PanelManager::SetUiRoot({}, {});
}};
}  // namespace

}  // namespace script
