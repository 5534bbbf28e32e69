#pragma once
// The pair of materials that one part of a creature model wears: its normal
// one and the one it wears while an evolution plays. It stands beside the
// part's skinned mesh renderer and has no behaviour: the battle's evolution
// command reads it. Templates name the materials by their resource paths
// ("Normal": "Material/Bear_Body"); a path that loads nothing leaves the
// field empty, with a warning line.
#include <memory>
#include <string>

#include "engine/objects/component.h"
#include "engine/render/material.h"

namespace engine {

class EvolutionMaterial : public Component {
 public:
  std::shared_ptr<Material> Normal;
  std::shared_ptr<Material> Evolution;

  // The resource paths the materials came from (empty when set in code).
  std::string normalPath;
  std::string evolutionPath;

  // Copies share the two materials, as renderers share theirs.
  void CopyFrom(const Component& other) override;
};

}  // namespace engine
