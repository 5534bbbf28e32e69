/*
 * Resolves each listed reference against this component and deactivates the objects found.
 */
#include "effects/scene/disable_go.h"

#include "engine/objects/transform.h"

namespace effects {

void DisableGo::Start() {
  for (const auto& ref : ObjectList)
    if (engine::Transform* t = ref.get(this)) t->gameObject()->SetActive(false);
}

}  // namespace effects
