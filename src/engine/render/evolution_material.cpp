/*
 * Copies materials and paths between components; the unchecked cast requires `other` to be an
 * EvolutionMaterial.
 */
#include "engine/render/evolution_material.h"

namespace engine {

void EvolutionMaterial::CopyFrom(const Component& other) {
  const auto& o = static_cast<const EvolutionMaterial&>(other);
  Normal = o.Normal;
  Evolution = o.Evolution;
  normalPath = o.normalPath;
  evolutionPath = o.evolutionPath;
}

}  // namespace engine
