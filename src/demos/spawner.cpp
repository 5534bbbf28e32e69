#include "demos/spawner.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "engine/core/debug.h"
#include "engine/math/random.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/physics/physics.h"

namespace demos {

void Spawner::Start() { StartRoutine(SpawnRoutine()); }

bool Spawner::ComesBack(const engine::GameObject* tpl, std::vector<const engine::GameObject*>& way) {
  if (std::find(way.begin(), way.end(), tpl) != way.end()) return true;
  way.push_back(tpl);
  for (const Spawner* s : tpl->GetComponentsInChildren<Spawner>(true))
    if (s->obj && ComesBack(s->obj.get(), way)) return true;
  way.pop_back();
  return false;
}

void Spawner::SpawnOne() {
  if (!obj) throw std::runtime_error("Spawner: there is no object to copy");
  std::erase_if(copies_, [](const engine::Ref<engine::GameObject>& c) { return !c; });
  const std::size_t keep = static_cast<std::size_t>(std::max(maxCopies, 1));
  while (copies_.size() >= keep) {
    engine::Object::Destroy(copies_.front().get());
    copies_.erase(copies_.begin());
  }
  engine::GameObject* copy = engine::Object::Instantiate(obj.get());
  // A copy's own spawner whose copies would, through the spawners they hold
  // in turn, come back to a template on the way (the spawner's own object,
  // or one above it) would make copies without end, within one frame. Such
  // spawners stay off in the copy; one that throws something else goes on.
  bool stopped = false;
  for (Spawner* inner : copy->GetComponentsInChildren<Spawner>(true)) {
    std::vector<const engine::GameObject*> way;
    if (inner->obj && ComesBack(inner->obj.get(), way)) {
      inner->SetEnabled(false);
      stopped = true;
    }
  }
  if (stopped && !warnedEndless_) {
    warnedEndless_ = true;
    engine::Debug::LogWarning("Spawner: the copies of '" + obj->name() +
                              "' hold a spawner that would copy them again; it stays off in the copies");
  }
  copy->transform()->SetPositionAndRotation(transform()->position(), transform()->rotation());
  copies_.emplace_back(copy);
  if (auto* rb = copy->GetComponent<engine::Rigidbody>()) {
    const engine::Vector3 d = engine::Random::onUnitSphere();
    const float s = engine::Random::Range(forceMultiplier / 3.0f, forceMultiplier);
    rb->AddForce(d * s, engine::ForceMode::Impulse);
  }
}

engine::Routine Spawner::SpawnRoutine() {
  for (;;) {
    SpawnOne();
    // Read at each wait, so a change takes effect from the next one.
    const float wait = spawnRate > 0.0f ? 1.0f / spawnRate : std::numeric_limits<float>::infinity();
    co_await engine::WaitForSeconds{wait};
  }
}

}  // namespace demos
