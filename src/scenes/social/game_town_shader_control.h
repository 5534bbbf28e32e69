#pragma once
// Lends the scene's hologram material to the body renderers of models:
// scripts add it to a model and take it off again. The renderers' shared
// material lists are the only state; the behaviour keeps no record of the
// models that carry the material.
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/component.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"

namespace scenes {

class GameTownShaderControl : public engine::Behaviour {
 public:
  // The latest one made is the current instance.
  GameTownShaderControl();
  // The current instance; none before any was made or once it is destroyed.
  static GameTownShaderControl* GetInst();

  // Appends the hologram material to the shared list of every body renderer
  // of the target (renderers on active objects whose name contains "Body").
  void AddHologramMaterial(engine::GameObject* target);
  // Removes from each of those lists the entry nearest the end that bears
  // the hologram material's name, if any; a renderer's own copy of it (the
  // name followed by " (Instance)") counts as the material.
  void RemoveHologramMaterial(engine::GameObject* target);

  // Set in the scene asset.
  std::shared_ptr<engine::Material> hologramMat;

  // The same two steps with any material and any name (the town's
  // controller lends its own hologram material and removes by a fixed name).
  static void AppendToBodyRenderers(engine::GameObject* target, const std::shared_ptr<engine::Material>& mat);
  static void RemoveLastNamedFromBodyRenderers(engine::GameObject* target, const std::string& name);

 private:
  static void CollectBodyRenderers(engine::GameObject* target, std::vector<engine::Renderer*>& out);
};

}  // namespace scenes
