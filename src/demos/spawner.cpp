#include "demos/spawner.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "engine/math/random.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/physics/physics.h"

namespace demos {

void Spawner::Start() { StartRoutine(SpawnRoutine()); }

void Spawner::SpawnOne() {
  if (!obj) throw std::runtime_error("Spawner: there is no object to copy");
  std::erase_if(copies_, [](const engine::Ref<engine::GameObject>& c) { return !c; });
  const std::size_t keep = static_cast<std::size_t>(std::max(maxCopies, 1));
  while (copies_.size() >= keep) {
    engine::Object::Destroy(copies_.front().get());
    copies_.erase(copies_.begin());
  }
  engine::GameObject* copy = engine::Object::Instantiate(obj.get());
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
