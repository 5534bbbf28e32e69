#include "script/panel_manager.h"

#include "core/component_ctrl.h"
#include "engine/core/debug.h"
#include "engine/core/kept_string.h"
#include "engine/core/resets.h"
#include "engine/resources/resources.h"
#include "engine/objects/template.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"
#include "script/auto_adjust_all_screen.h"
#include "script/components.h"
#include "script/lua_behaviour.h"

namespace script {
namespace {

using engine::GameObject;
using engine::Ref;

struct Entry {
  Ref<GameObject> panel;
  std::int64_t id = 0;
  bool fromBundle = false;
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
  std::map<std::string, Entry> panelsByName;
  std::unordered_map<std::int64_t, std::string> namesByPanel;
  PanelResources* resources = nullptr;
  BuiltInResources builtIn;
  std::function<void()> ensureUiRoot;
  std::function<engine::Camera*()> uiCamera;

  PanelResources& res() { return resources ? *resources : static_cast<PanelResources&>(builtIn); }
};

Registry& R() {
  static Registry r;
  return r;
}

void Unregister(const std::string& name) {
  auto it = R().panelsByName.find(name);
  if (it == R().panelsByName.end()) return;
  R().namesByPanel.erase(it->second.id);
  R().panelsByName.erase(it);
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
  R().panelsByName.clear();
  R().namesByPanel.clear();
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
  std::string s = name;
  if (auto slash = s.rfind('/'); slash != std::string::npos) s = s.substr(slash + 1);
  static const std::string ext = ".kyrel3d";
  for (std::size_t p; (p = s.find(ext)) != std::string::npos;) s.erase(p, ext.size());
  return s;
}

bool PanelManager::IsOpen(const std::string& name) { return R().panelsByName.count(name) > 0; }
GameObject* PanelManager::Find(const std::string& name) {
  auto it = R().panelsByName.find(name);
  return it == R().panelsByName.end() ? nullptr : it->second.panel.get();
}
std::size_t PanelManager::OpenCount() { return R().panelsByName.size(); }
std::size_t PanelManager::ReverseCount() { return R().namesByPanel.size(); }

void PanelManager::LoadPrefab(const std::string& name, PanelResources::Loaded onLoaded, bool isLocal) {
  RegisterComponents();
  if (!isLocal) {
    // The resource layer always gets a callback, whether or not it has a target.
    if (!onLoaded) onLoaded = [](GameObject*) {};
    R().res().RequestPrefab(name, std::move(onLoaded));
    return;
  }
  GameObject* prefab = R().res().LoadFromLocalRes(name);
  if (!prefab) {
    engine::Debug::LogError("PanelManager::LoadPrefab::InvalidPrefab, path=" + name + ", local=True");
    return;
  }
  if (onLoaded) onLoaded(prefab);
}

void PanelManager::CreatePanel(const std::string& name, Created onCreated, bool isLocal) {
  LoadPrefab(
      name,
      [name = engine::KeptString(name), onCreated = std::move(onCreated), isLocal](GameObject* prefab) {
        InstantiatePanel(prefab, name.str(), onCreated, !isLocal);
      },
      isLocal);
}

void PanelManager::CreatePanel(const std::string& name, const lua::LuaFunction& fn, const lua::LuaTable& table) {
  // The pair is held only until the one call.
  auto held = std::make_shared<std::pair<lua::LuaFunction, lua::LuaTable>>(fn, table);
  Created cb = [held](GameObject* panel) {
    auto* canvas = panel->GetComponent<engine::Canvas>();
    if (!canvas) canvas = panel->AddComponent<engine::Canvas>();
    canvas->overrideSorting = true;
    if (!panel->GetComponent<engine::GraphicRaycaster>()) panel->AddComponent<engine::GraphicRaycaster>();
    if (held->first.IsAlive()) held->first.Invoke<void>(held->second, panel);
    held->first.Release();
    held->second.Release();
  };
  LoadPrefab(
      name,
      [name = engine::KeptString(name), cb = std::move(cb)](GameObject* prefab) {
        InstantiatePanel(prefab, name.str(), cb, true);
      },
      false);
}

void PanelManager::InstantiatePanel(GameObject* prefab, const std::string& name, const Created& onCreated,
                                    bool fromBundle) {
  if (!Ref<GameObject>(prefab)) {
    engine::Debug::LogError("PanelManager::LoadPrefab::InvalidPrefab, path=" + name +
                            ", local=" + (fromBundle ? "False" : "True"));
    return;
  }
  if (auto it = R().panelsByName.find(name); it != R().panelsByName.end()) {
    if (it->second.panel) {
      engine::Debug::LogError(prefab->name() + " panel has existed that can NOT create again");
      // This arrival took a reference on the template that no panel will
      // give back: return it now.
      if (fromBundle) R().res().ReleaseResource(name);
      return;
    }
    // The registered panel was destroyed without ClosePanelUI: forget it
    // (and return its template) so the name can open again.
    const bool staleFromBundle = it->second.fromBundle;
    Unregister(name);
    if (staleFromBundle) R().res().ReleaseResource(name);
  }
  GameObject* panel = engine::Object::Instantiate(prefab);
  if (!panel) return;
  panel->SetActive(true);
  R().panelsByName[name] = Entry{Ref<GameObject>(panel), panel->GetInstanceID(), fromBundle};
  R().namesByPanel[panel->GetInstanceID()] = name;
  panel->SetName(ShortName(name));
  panel->SetLayer(kUILayer);
  engine::Transform* t = panel->transform();
  t->SetParent(Parent(), true);
  t->SetLocalScale(engine::Vector3(1.0f));
  t->SetLocalPosition(engine::Vector3(0.0f));
  if (auto* rt = panel->rectTransform()) {
    rt->SetSizeDelta(engine::Vector2(0.0f));
    FitWideScreen(panel);
  }
  if (!panel->GetComponent<LuaBehaviour>()) panel->AddComponent<LuaBehaviour>();
  if (onCreated && Ref<GameObject>(panel)) onCreated(panel);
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
  if (auto it = R().namesByPanel.find(panel->GetInstanceID()); it != R().namesByPanel.end()) {
    // Taken from the entry when Unregister drops it anyway (no copy).
    auto reg = R().panelsByName.find(it->second);
    const bool dropped = reg != R().panelsByName.end() && reg->second.id == it->first;
    const std::string name = dropped ? std::move(it->second) : it->second;
    Unregister(name);
    if (!keepResource) R().res().ReleaseResource(name);
  }
  engine::Object::Destroy(panel);
}

void PanelManager::Clear() {
  for (auto& [name, e] : R().panelsByName)
    if (e.panel) engine::Object::Destroy(e.panel.get());
  R().panelsByName.clear();
  R().namesByPanel.clear();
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
