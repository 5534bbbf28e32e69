#include "engine/ui/mesh_effect.h"

#include "engine/objects/gameobject.h"
#include "engine/ui/graphics.h"

namespace engine {

Graphic* BaseMeshEffect::graphic() const { return gameObject()->GetComponent<Graphic>(); }

void BaseMeshEffect::OnEnable() {
  if (Graphic* g = graphic()) g->SetVerticesDirty();
}

void BaseMeshEffect::OnDisable() {
  if (Graphic* g = graphic()) g->SetVerticesDirty();
}

}  // namespace engine
