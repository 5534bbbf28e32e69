#pragma once
// Mesh modifiers: components beside a graphic that rewrite its mesh after
// the graphic has populated it (engine/ui/vertex_helper.h). The graphic runs
// the enabled modifiers on its object, in component order, whenever it
// rebuilds its mesh; a modifier that is enabled, disabled or changed marks
// the graphic's vertices dirty.
#include "engine/objects/component.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

class Graphic;

class IMeshModifier {
 public:
  virtual ~IMeshModifier() = default;
  virtual void ModifyMesh(VertexHelper& vh) = 0;
};

class BaseMeshEffect : public Behaviour, public IMeshModifier {
 public:
  // The graphic on the same object, or null.
  Graphic* graphic() const;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
