#pragma once
// Turns an object template into an open UI panel and closes it again. A
// request loads the template (from the resource bundles, or from the built-in
// resources), makes a copy, registers it under the requested name, names it,
// puts it on the UI layer under the panel root, fits it to screens wider than
// 2:1, gives it a LuaBehaviour and hands it to the requester. All state is
// class-wide: every instance serves the same registry.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/pool_function.h"
#include "engine/objects/component.h"
#include "engine/objects/gameobject.h"
#include "lua/stack.h"

namespace engine {
class Camera;
}

namespace script {

// What the panel manager needs of the resource layer (the resource
// manager's template loading), wired at start-up.
class PanelResources {
 public:
  // A waiting panel load (its captures in the callbacks' pool).
  using Loaded = engine::PoolFunction<void(engine::GameObject*)>;
  virtual ~PanelResources() = default;
  // Loads a template from the bundles; calls back with it (null when the
  // asset is not an object template), inside the call or in a later frame.
  virtual void LoadPrefabAsync(const std::string& name, std::function<void(engine::GameObject*)> done) = 0;
  // The same load for the panel manager's requests, whose callback need not
  // become a std::function; a layer that can keep it as it is overrides this.
  virtual void RequestPrefab(const std::string& name, Loaded done) {
    LoadPrefabAsync(name, std::function<void(engine::GameObject*)>(std::move(done)));
  }
  // A template from the built-in resources, or null.
  virtual engine::GameObject* LoadFromLocalRes(const std::string& path) = 0;
  // Gives back the reference that a bundle load took for the name.
  virtual void ReleaseResource(const std::string& name) = 0;
};

class PanelManager : public engine::Behaviour {
 public:
  using Created = std::function<void(engine::GameObject*)>;
  // Told when a native request opens no panel (its template did not load, a
  // panel of the name is open already, or the panel lacks what the requester
  // needs of it): onCreated is then never called.
  using Failed = std::function<void()>;
  // What a native requester needs on its panel beyond the template itself:
  // the view it takes, and anything that view must hold. It answers with what
  // the panel lacks, worded to follow the panel's name ("carries no login
  // screen"), or with nothing when the panel has all it needs. A panel that
  // lacks something is no panel (a damaged template): the manager logs what
  // is missing, closes the panel and tells the requester's failure notice.
  using Needs = std::function<std::string(engine::GameObject* panel)>;
  // The usual need: a view of type View on the panel's root, named `what`.
  template <class View>
  static Needs NeedsView(const char* what) {
    return [what](engine::GameObject* panel) {
      return panel->GetComponent<View>() ? std::string() : std::string("carries no ") + what;
    };
  }

  static constexpr int kUILayer = 5;

  static PanelManager* GetInst(engine::GameObject* host = nullptr);
  static void CreatePanel(const std::string& name, Created onCreated, bool isLocal, Failed onFailed = {},
                          Needs needs = {});
  static void CreatePanel(std::string_view name, const lua::LuaFunction& fn, const lua::LuaTable& table);
  static void ClosePanelUI(engine::GameObject* panel, bool keepResource = false);
  static engine::Camera* UICamera();
  // Destroys every registered panel and empties the registry (no template
  // is released and no script is told).
  static void Clear();

  // The registry, for tests and diagnostics.
  static bool IsOpen(const std::string& name);
  static engine::GameObject* Find(const std::string& name);
  // Whether an open panel was made from a bundle's template (false for a
  // built-in template's panel, and for a panel that is not open). A native
  // screen opened either way closes a bundle's panel giving its hold back.
  static bool IsFromBundle(engine::GameObject* panel);
  static std::size_t OpenCount();
  static std::size_t ReverseCount();

  // "UIPrefab/UI_Logo_Panel" -> "UI_Logo_Panel"; every ".kyrel3d" removed.
  static std::string ShortName(const std::string& name);
  // The same into `out` (its room kept).
  static void ShortNameInto(std::string_view name, std::string& out);

  // A request on its way through a template load, and the completion that
  // holds it (the manager's own; public only for its registry).
  struct Request;
  class Arrival;

  // ---- wiring ----
  static void SetResources(PanelResources* resources);
  // UIManager.GetInst (builds the UI root when the scene has none) and its UI camera.
  static void SetUiRoot(std::function<void()> ensureRoot, std::function<engine::Camera*()> uiCamera);
  // Forgets the instance, the panel root and the registry (tests).
  static void ResetForTests();

 private:
  static engine::Transform* Parent();
  static void LoadPrefab(const std::string& name, PanelResources::Loaded onLoaded, bool isLocal);
  static void Arrive(Request& request, engine::GameObject* prefab);
  // The new panel, registered and placed (null when there is none to hand on).
  static engine::GameObject* InstantiatePanel(engine::GameObject* prefab, const std::string& name, bool fromBundle);
  static void FitWideScreen(engine::GameObject* panel);
};

}  // namespace script
