// A scene description as a scene bundle brings it: parsed, loaded whole and
// loaded over frames, its objects copied, its references looked up, a few
// frames run and the scene unloaded. The kinds are the engine's own, the
// tweens and curves, and one that keeps references by scene path.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/scene.h"
#include "engine/objects/scene_ref.h"
#include "engine/objects/template.h"
#include "engine/objects/transform.h"
#include "fuzz_target.h"
#include "ui/tween/install_tweens.h"

namespace {

struct Pointing : engine::Behaviour {
  engine::Ref<engine::Transform> node;
  engine::Ref<engine::GameObject> object;
  std::vector<engine::Ref<engine::Transform>> nodes;
  std::array<engine::Ref<engine::GameObject>, 2> pair;
};

void Kinds() {
  static engine::OncePerWorld once;
  once([] {
    ui::InstallTweens();
    engine::ComponentRegistry::Register<Pointing>("Pointing", [](auto& f, auto& c) {
      f("node", engine::SceneRef(c.node));
      f("object", engine::SceneRef(c.object));
      f("nodes", engine::SceneRefList(c.nodes));
      f("pair", engine::SceneRefList(c.pair));
    });
  });
}

void Frames(int n) {
  for (int i = 0; i < n; ++i) engine::Engine::Get().Step(1.0f / 30.0f);
}

}  // namespace

ZQ_FUZZ_TARGET(scene) {
  engine::ResetWorld();
  Kinds();
  auto d = engine::SceneDescription::Parse(zq_fuzz::AsText(data, size), "fuzz");
  if (!d) return 0;
  engine::SceneManager::RegisterScene("Fuzz_Scene", d);
  // Whole, then copies of its roots (the copies look their references up again).
  engine::SceneManager::LoadScene("Fuzz_Scene", engine::LoadSceneMode::Additive);
  Frames(1);
  for (engine::GameObject* root : engine::SceneManager::GetSceneByName("Fuzz_Scene").GetRootGameObjects())
    engine::Object::Instantiate(root);
  Frames(2);
  engine::SceneManager::UnloadSceneNow("Fuzz_Scene");
  // Over frames, one root a frame, with a template copied while it builds.
  engine::SceneManager::SetLoadBudget(1);
  auto op = engine::SceneManager::LoadSceneAsync("Fuzz_Scene", engine::LoadSceneMode::Additive);
  if (d->rootCount() > 0) {
    if (auto t = engine::Template::Parse(d->root(0).dump(), "fuzz root")) engine::Object::Instantiate(*t);
  }
  for (int i = 0; i < 8 && op && !op->isDone(); ++i) Frames(1);
  engine::SceneManager::SetLoadBudget(engine::SceneManager::kDefaultLoadBudget);
  engine::ResetWorld();
  return 0;
}
